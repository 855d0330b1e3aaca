// Write-buffer Intel-command flash on the latch bus of models 0 and 3: the
// catalogue rows with the StrataFlash kind in the socket end to end, and the
// buffer's own steps.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/latch_flash_bench.h"
#include "core/log.h"
#include "core/result.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x6F1Bu + (a >> 6)) ^ 0x0FF0); }

class IntelBufferLatch : public LatchFlashBench {
protected:
    void Fill(std::uint32_t first, std::uint32_t last) { FillWords(first, last, Pattern); }
};

// Erase, blank check, program, verify and read give back the input over a
// range that crosses a 64 K-word boundary; a stuck bit is found at its word.
TEST_F(IntelBufferLatch, RoundTripAndStuckBit) {
    for (const auto& [name, algo] : {std::pair{"28F128J3", 37}, std::pair{"28F640J3", 39}}) {
        SCOPED_TRACE(name);
        Use(name, algo);
        std::fill(Chip().begin(), Chip().end(), 0x3C);
        Fill(0xFF80, 0x1007F);
        svBlankBeforePgm.Set(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0xFF80; a <= 0x1007F; ++a) ASSERT_EQ(ChipWord(a), Pattern(a)) << std::hex << a;
        for (std::uint32_t i = 0; i < 0x100; ++i) SetWord(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0xFF80; a <= 0x1007F; ++a) ASSERT_EQ(Word(a - 0xFF80), ChipWord(a)) << std::hex << a;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());

        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill(0x200, 0x23F);
        for (std::uint32_t i = 0; i < 0x40; ++i) SetWord(i, static_cast<std::uint16_t>(Pattern(0x200 + i) & 0xFFF7));
        faults->stuckBitAddr = 0x213;
        faults->stuckBitMask = 0x08;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.CurAddr, 0x213u);
    }
}

// A confirmed abort during the chip erase's wait ends it with 3, the socket
// unpowered.
TEST_F(IntelBufferLatch, AConfirmedAbortEndsTheChipEraseWith3) {
    Use("28F128J3", 37);
    SubAlgo1 = 1;
    faults->chipNeverReady = true;
    AbortReq = 1;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 3) << ui.LogText();
    AbortReq = 0;
    EXPECT_EQ(Count("r6=48"), 1) << Join(steps);
}

// A page of 16 words is E8h (until the buffer is free), 15, the words at
// their own addresses and D0h; a page of blank words is not sent, and the
// status is waited for once after the last page. A buffer size of 0 is
// refused before any supply.
TEST_F(IntelBufferLatch, BufferSteps) {
    Use("28F128J3", 37);
    svBlankBeforePgm.Set(0);
    Fill(0x100, 0x12F);
    for (std::uint32_t i = 0x10; i < 0x20; ++i) SetWord(i, 0xFFFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1);
    EXPECT_EQ(Count("r0=16"), 0);  // the blank page
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r8=1", "vpp5+", "r8=2", "r9=1"},
                                       {"r3=0", "r4=153", "r0=2", "r1=0", "r2=0", "r7=0", "r6=144"},
                                       {"r1=1", "r2=0", "r0=0", "r7=0", "r6=232", "r4=143", "r6?", "r7?", "r4=153",
                                        "r7=0", "r6=15", "r0=0", "r7=" + std::to_string(Pattern(0x100) >> 8)},
                                       {"r0=15", "r7=" + std::to_string(Pattern(0x10F) >> 8),
                                        "r6=" + std::to_string(Pattern(0x10F) & 0xFF), "r7=0", "r6=208", "r0=32",
                                        "r7=0", "r6=232"},
                                       {"r0=47", "r7=" + std::to_string(Pattern(0x12F) >> 8),
                                        "r6=" + std::to_string(Pattern(0x12F) & 0xFF), "r7=0", "r6=208", "r4=143",
                                        "r6?", "r7?", "r4=153"},
                                       {"r4=31", "r3=255", "vpp5-", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);

    pg.Page = 0;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(Count("vcc+"), 0);
}

// On a part with address bit 23 in register 10, a block erase that starts in
// the upper half sets register 10 = 2 before its first block (the set-up
// leaves 1 there). Against an empty socket, which never reads ready.
TEST_F(IntelBufferLatch, UpperHalfEraseSetsAddressBit23First) {
    const DeviceEntry* row = FindDevice("28F128J3");
    ASSERT_NE(row, nullptr);
    DeviceEntry d = *row;
    d.Algo = 37;
    d.DownNo = 93;
    d.Models = 0x48;
    d.Size = 0x1000000;
    d.Option = 0x100;  // the device flags
    ASSERT_TRUE(FamilyBench::Use(d, 0, true)) << ui.LogText();
    view.writes.insert(10);
    SubAlgo = 0;
    SubAlgo1 = 0;
    ChipStart = 0x810000;
    ChipEnd = 0x81FFFF;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r10=1", "vcc+"}, {"r1=0", "r2=129", "r10=2", "r7=0", "r6=32", "r7=0", "r6=208"}}))
        << ::testing::PrintToString(steps);
}

}  // namespace
}  // namespace fennick::test
