// W78E052-kind parts on the USB models: the reset entry and mode codes, the
// verify that passes over 2000h-37FFh, erased bytes left unsent, the option
// byte through Security and Read, the last short batch of a read, and the
// 40-pin map as the only one.
#include "algo/mcs51/w78e052.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "sim/chips/mcs51_parallel.h"

namespace fennick::test {
namespace {

constexpr int kPgmStrobe = 18;  // P3.4 in the DIP40

class W78e052 : public NamedPartBench {
protected:
    void Part(const char* name) {
        Use(name);
        svW78E5xOptionBits.Set(0xFF);
    }
    void Fill(std::uint32_t n) {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = n - 1;
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 29 + (a >> 8)));
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    // The program-strobe pulses since the trace was cleared: the mode on
    // P3.0-P3.3 and the length of each.
    struct Pulse {
        int mode;
        std::uint64_t us;
    };
    std::vector<Pulse> Pulses() const {
        std::vector<Pulse> out;
        std::array<int, 49> level{};
        std::uint64_t fell = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            const int before = level[static_cast<std::size_t>(e.a)];
            level[static_cast<std::size_t>(e.a)] = e.b;
            if (e.a == kPgmStrobe && before == 1 && e.b == 0) fell = e.timeUs;
            if (e.a == kPgmStrobe && before == 0 && e.b == 1) {
                int mode = 0;
                for (int i = 0; i < 4; ++i) mode |= (level[static_cast<std::size_t>(14 + i)] == 1) << i;
                out.push_back({mode, e.timeUs - fell});
            }
        }
        return out;
    }
    int PulsesOfMode(int mode) const {
        int n = 0;
        for (const Pulse& p : Pulses()) n += p.mode == mode;
        return n;
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0) return true;
        return false;
    }
};

// The entry holds P2.7, P2.6, P3.7, P3.6 high and EA, PSEN, ALE low while
// RST falls; each program-strobe pulse carries its mode code on P3.0-P3.3:
// mode 6 for 50 ms to erase, mode 1 for 1 ms at FFFFh for the option byte.
TEST_P(W78e052, TheEntryAndTheModeOfEachPulse) {
    Part("W78E052D");
    svW78E5xOptionBits.Set(0xFE);
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    int entries = 0;
    std::array<int, 49> level{};
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
        const int before = level[static_cast<std::size_t>(e.a)];
        level[static_cast<std::size_t>(e.a)] = e.b;
        if (e.a == 13 && before == 1 && e.b == 0) {  // RST
            ++entries;
            for (int p : {32, 31, 21, 20}) EXPECT_EQ(level[static_cast<std::size_t>(p)], 1) << p;
            for (int p : {35, 33, 34}) EXPECT_EQ(level[static_cast<std::size_t>(p)], 0) << p;
        }
    }
    EXPECT_GE(entries, 2);
    ASSERT_EQ(PulsesOfMode(6), 1);
    ASSERT_EQ(PulsesOfMode(1), 1);
    for (const Pulse& p : Pulses()) {
        if (p.mode == 6) {
            EXPECT_GE(p.us, 50000u);
        }
        if (p.mode == 1) {
            EXPECT_GE(p.us, 1000u);
        }
    }
    EXPECT_EQ(State().Option(0), 0xFE);
}

// The identifier check of an operation reads both cells in modes 11 and 12.
TEST_P(W78e052, TheIdentifierCheckReadsBothCells) {
    Part("W78E052D");
    svIdCheck.Set(1);
    IdRd = IdRd2 = 0;
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xDA);
    EXPECT_EQ(IdRd2, 0x52);
}

// Verify passes whatever the chip holds at 2000h-37FFh; Read and blank check
// include those cells.
TEST_P(W78e052, VerifyPassesOverTheSkippedRange) {
    Part("W78E054D");
    Fill(0x4000);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    Chip()[0x2100] = static_cast<std::uint8_t>(~Chip()[0x2100]);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(0x2100, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x2100), Chip()[0x2100]);
    Chip()[0x1FFF] = static_cast<std::uint8_t>(~Chip()[0x1FFF]);
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Chip()[0x3000] = 0x00;
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "blank check looks at the skipped range";
}

// Program pulses only the bytes that are not FFh.
TEST_P(W78e052, ErasedBytesAreNotSent) {
    Part("W78E052D");
    Fill(0x200);
    for (std::uint32_t a = 0; a < 0x200; a += 2) SetBufByte(a, 0xFF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svVfyAfterPgm.Set(0);  // the pulses of Program alone
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    int sent = 0;
    for (std::uint32_t a = 0; a < 0x200; ++a) sent += GetBufByte(a) != 0xFF;
    EXPECT_EQ(PulsesOfMode(1), sent);
}

// The last batch of a read shorter than 256 cells is compared and stored.
TEST_P(W78e052, TheLastShortBatchIsReadToo) {
    Part("W78E052D");
    Fill(0x12F5);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    Chip()[0x12F3] = static_cast<std::uint8_t>(~Chip()[0x12F3]);
    EXPECT_EQ(Run(kCmdVerify), -1);
    SetBufByte(0x12F4, static_cast<std::uint8_t>(~GetBufByte(0x12F4)));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x12F3), Chip()[0x12F3]);
    EXPECT_EQ(GetBufByte(0x12F4), Chip()[0x12F4]);
}

// Security with the setting FFh touches nothing; another value goes into
// the option byte, is checked there, and Read brings it back. Bit 0 at 0
// locks the code until an erase.
TEST_P(W78e052, SecurityWritesTheOptionByteAndReadBringsItBack) {
    Part("W78E052D");
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(PulsesOfMode(1), 0) << "nothing is programmed";
    Fill(0x100);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svW78E5xOptionBits.Set(0x7E);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(State().Option(0), 0x7E);
    svW78E5xOptionBits.Set(0xFF);
    Run(kCmdRead);
    EXPECT_EQ(svW78E5xOptionBits.Get(), 0x7E);
    int same = 0;
    for (std::uint32_t a = 0; a < 0x100; ++a) same += GetBufByte(a) == Chip()[a];
    EXPECT_LT(same, 0x100) << "the locked code does not read out";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(State().Option(0), 0xFF);
}

// The 44-pin package has no pin map here: "Wrong setting!", no supply.
TEST_P(W78e052, OtherPackagesAreRefusedUnpowered) {
    Part("W78E052D");
    CurDev.PinStyle = 56;  // PLCC44
    trace->Clear();
    for (int command : {kCmdRead, kCmdProgram, kCmdErase}) EXPECT_EQ(Run(command), -1) << command;
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitched());
}

INSTANTIATE_TEST_SUITE_P(Models, W78e052, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
