// AT91SAM7S parts on the fast flash programming interface, direct and
// queued: the interface transfers each operation makes, the lock and NVM
// bits kept in the settings, security, handshake time-outs and the
// refusals before power-up.
#include "algo/mcu/at91sam7.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "support/recording_frontend.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

constexpr int kNcmd = 2, kErasePin = 27;
constexpr std::array<int, 4> kModePins = {47, 46, 45, 44};

// One transfer as the chip sees it when NCMD falls: the mode field and the bus.
struct Transfer {
    int mode;
    int data;
    bool operator==(const Transfer&) const = default;
};

class At91Sam7 : public NamedPartBench {
protected:
    void SetUp() override {
        NamedPartBench::SetUp();
        Use("AT91SAM7S64");
        svAt91LockBits.Set(0);
        svAt91NvmBits.Set(0);
        svBlankBeforePgm.Set(0);  // each command's own transfers
        svEraseBeforePgm.Set(0);
    }
    void Words(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = first * 2;
        BufEnd = last * 2 + 1;
        SetBufPage(0);
        for (std::uint32_t i = BufStart; i <= BufEnd; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    // The transfers since the trace was cleared, replayed from the pin events.
    std::vector<Transfer> Transfers() const {
        std::array<int, 49> level{};
        level.fill(2);
        std::vector<Transfer> out;
        bool powered = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) powered = e.b != 0;
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            const int before = level[static_cast<std::size_t>(e.a)];
            level[static_cast<std::size_t>(e.a)] = e.b;
            if (!powered || e.a != kNcmd || before != 1 || e.b != 0) continue;
            Transfer t{0, 0};
            for (std::size_t i = 0; i < kModePins.size(); ++i) t.mode |= (level[kModePins[i]] == 1) << i;
            for (int i = 0; i < 16; ++i) t.data |= (level[static_cast<std::size_t>(8 + i)] == 1) << i;
            out.push_back(t);
        }
        return out;
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0) return true;
        return false;
    }
    std::uint16_t ChipWord(std::uint32_t w) { return static_cast<std::uint16_t>(Chip()[2 * w] | Chip()[2 * w + 1] << 8); }
};

// Program sends the page command once, each page's address in modes 1 to 4
// (the chip's flash starts at 0x100000, byte 0 first) and its 64 words; the
// lock and NVM bits follow in a power-up of their own.
TEST_P(At91Sam7, ProgramSendsThePagesThenTheLockAndNvmBits) {
    Words(0x40, 0x7F);  // the second 128-byte page
    svAt91LockBits.Set(0x8001);
    svAt91NvmBits.Set(0x05);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto got = Transfers();
    std::vector<Transfer> want = {{0, 0x12}, {1, 0x80}, {2, 0x00}, {3, 0x10}, {4, 0x00}};
    for (std::uint32_t w = 0x40; w <= 0x7F; ++w) want.push_back({5, Buffer8[2 * w] | Buffer8[2 * w + 1] << 8});
    want.insert(want.end(), {{0, 0x14}, {5, 0x8001}, {0, 0x34}, {5, 0x05}});
    // Program's own run is followed by the sequencer's verify.
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<Transfer>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
    EXPECT_EQ(ChipWord(0x40), Buffer8[0x80] | Buffer8[0x81] << 8);
    EXPECT_EQ(ChipWord(0x3F), 0xFFFF) << "the first page is not touched";
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Read takes the security bit, lock bits, version and NVM bits into the
// settings before the flash; Erase drives the erase pin for a second and
// then clears NVM and lock bits and erases all.
TEST_P(At91Sam7, ReadTakesTheOptionValuesAndEraseClearsThem) {
    Words(0, 0x3F);
    svAt91LockBits.Set(0x0003);
    svAt91NvmBits.Set(0x06);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svAt91LockBits.Set(0);
    svAt91NvmBits.Set(0);
    std::fill(Buffer8, Buffer8 + 0x80, 0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svAt91LockBits.Get(), 0x0003);
    EXPECT_EQ(svAt91NvmBits.Get(), 0x06);
    EXPECT_EQ(svAt91Security.Get(), 0);
    EXPECT_EQ(Buffer8[0x10], static_cast<std::uint8_t>(0x10 * 7));
    const auto got = Transfers();
    const std::vector<Transfer> head = {{0, 0x35}, {5, 0},    {0, 0x15}, {5, 0}, {0, 0x1E}, {5, 0}, {0, 0x25},
                                        {5, 0},    {0, 0x11}, {1, 0},    {2, 0}, {3, 0x10}, {4, 0}, {5, 0xFFFF}};
    ASSERT_GE(got.size(), head.size());
    EXPECT_EQ(std::vector<Transfer>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(head.size())), head);

    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    std::uint64_t high = 0, low = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Pin && e.a == kErasePin) (e.b == 1 ? high : low) = e.timeUs;
    EXPECT_GE(low - high, 1'000'000u) << "erase pin held for a second";
    const auto erase = Transfers();
    const std::vector<Transfer> commands = {{0, 0x44}, {5, 0}, {0, 0x24}, {5, 0}, {0, 0x13}, {5, 0}};
    EXPECT_EQ(erase, commands);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svAt91LockBits.Get(), 0);
    EXPECT_EQ(svAt91NvmBits.Get(), 0);
}

// A locked region keeps its pages, and Verify takes the lock bits from the
// chip: settings that differ from them fail it.
TEST_P(At91Sam7, LockedRegionsKeepTheirPagesAndVerifyComparesTheLocks) {
    Words(0, 0x3F);
    svAt91LockBits.Set(0x0001);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const std::uint16_t kept = ChipWord(0);
    for (int i = 0; i < 0x80; ++i) Buffer8[i] = 0;
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after it finds the locked page unchanged";
    EXPECT_EQ(ChipWord(0), kept);
    svAt91LockBits.Set(0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("The lock bits read 0001h, not 0000h.")) << ui.LogText();
}

// A secured part refuses Read and Verify with the message; the erase pin
// frees it.
TEST_P(At91Sam7, ASecuredPartReadsNoMoreUntilErased) {
    Words(0, 0x7F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
    EXPECT_EQ(svAt91Security.Get(), 1);
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// A Program stopped by the user writes no lock bits; a part that never
// finishes a command fails Program, Erase and Security.
TEST_P(At91Sam7, ABreakLeavesTheLocksOpen) {
    Words(0, 0x7FF);
    svAt91LockBits.Set(0x0001);
    {
        EscOnProgress esc;  // ESC while the pages go out
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    }
    AbortReq = 0;
    svAt91LockBits.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svAt91LockBits.Get(), 0) << "no lock bit after the break";
}

TEST_P(At91Sam7, ACommandThatNeverEndsFails) {
    Words(0, 0x7F);
    faults->chipNeverReady = true;
    for (int command : {kCmdProgram, kCmdErase, kCmdSecurity}) EXPECT_EQ(Run(command), -1) << command;
}

// Another package has no pin map: "Wrong setting!" before any supply.
TEST_P(At91Sam7, AnotherPackageIsRefusedUnpowered) {
    CurDev.PinStyle = 21;  // DIP40
    trace->Clear();
    for (int command : {kCmdRead, kCmdProgram, kCmdErase, kCmdSecurity}) {
        EXPECT_EQ(Run(command), -1) << command;
        EXPECT_FALSE(AnySupplySwitched()) << command;
    }
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, At91Sam7, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
