// W78E052-kind parts on the USB models: the reset entry and mode codes, the
// verify that passes over 2000h-37FFh, erased bytes left unsent, the option
// byte through Security and Read, the last short batch of a read, and the
// 40-pin map as the only one.
#include "algo/mcs51/w78e052.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    int Pulses(int pin) const {
        int n = 0, level = 1;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Pin && e.a == pin) {
                n += level == 1 && e.b == 0;
                level = e.b;
            }
        return n;
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0) return true;
        return false;
    }
};

TEST_P(W78e052, ReadIdGivesBothIdentifierCells) {
    Part("W78E052D");
    ASSERT_EQ(RdId_517(), 1) << ui.LogText();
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
    EXPECT_EQ(Pulses(kPgmStrobe), sent);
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
    EXPECT_FALSE(AnySupplySwitched());
    Fill(0x100);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svW78E5xOptionBits.Set(0x7E);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(State().Option(0), 0x7E);
    svW78E5xOptionBits.Set(0xFF);
    SetBufByte(0, static_cast<std::uint8_t>(~Chip()[0]));
    Run(kCmdRead);
    EXPECT_EQ(svW78E5xOptionBits.Get(), 0x7E);
    EXPECT_NE(GetBufByte(0), Chip()[0]) << "the locked code does not read out";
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
