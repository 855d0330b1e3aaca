// The word-wide JEDEC flash records of the bus-register frame: round trips
// of the chip-select and multi-die records against the JEDEC NOR model, and
// the register steps that each record keeps (die selects, bypass per die,
// ACC, the page writes with 12 V on pin 35, the logic with address
// registers 8 and 9).
#include <gmock/gmock.h>

#include <vector>

#include "algo/parallel/latch_flash_bench.h"
#include "buffer/device_buffer.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x9E37u) ^ 0x1234u); }

class RegisterWordFlash : public LatchFlashBench {
protected:
    void Range(std::uint32_t first, std::uint32_t n) {
        ChipStart = first;
        ChipEnd = first + n - 1;
        BufStart = 2 * first;
        BufEnd = 2 * (first + n) - 1;
        for (std::uint32_t a = first; a < first + n; ++a) SetWord(a, Pattern(a));
    }
};

// Erase, blank check, program, verify, read back and compare with the
// model's array, from a start inside the range's first 64K words; a stuck
// bit fails the program at its word.
TEST_F(RegisterWordFlash, RoundTripsOfRecords87And345) {
    for (const auto& [name, algo] : {std::pair{"Am29F400BB(BUS)", 87}, {"S29JL032H(BUS)", 345}}) {
        SCOPED_TRACE(name);
        Use(name, algo);
        const std::uint32_t first = 0xFF00, n = 0x300;
        Range(first, n);
        SetChipWord(first + 5, 0x0F0F);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = first; a < first + n; ++a) ASSERT_EQ(ChipWord(a), Pattern(a)) << a;
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = first; a < first + n; ++a) SetWord(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = first; a < first + n; ++a) ASSERT_EQ(Word(a), Pattern(a)) << a;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());

        Use(name, algo);
        Range(0, 0x40);
        for (std::uint32_t a = 0; a < 0x40; ++a) SetWord(a, 0x7F7F);
        faults->stuckBitAddr = 0x21;
        faults->stuckBitMask = 0x80;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.CurAddr, 0x21u);
        faults->stuckBitMask = 0;
    }
}

// Record 87: the die's chip select at the first word and at 80000h words,
// A0h for the low dies and A5h above FFFFFh.
TEST_F(RegisterWordFlash, Record87SelectsDiesAndTheirCommand) {
    Use("Am29F400BB(BUS)", 87);
    CurDev.Size = 0x180000;
    Range(0x7FFFF, 2);
    Traced([] { return CurAlgoOps.Program(); });
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r4=221", "r8=8"}, {"r3=254", "r2=7"}, {"r4=221", "r6=170", "r6=85", "r6=160"}, {"r3=253", "r2=8"}}))
        << Join(steps);
    Range(0x100000, 1);
    Traced([] { return CurAlgoOps.Program(); });
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=251", "r2=16"}, {"r6=170", "r6=85", "r6=165"}})) << Join(steps);
}

// Record 345 enters unlock bypass on each die as the program reaches it
// (four quarters: a range across the first boundary enters it twice), with
// 11 V on ACC (pin 14) for the program; SubAlgo 3 erases without ACC; a
// SubAlgo past the table is refused before any supply.
TEST_F(RegisterWordFlash, Record345BypassPerDieAndAcc) {
    Use("S29JL032H(BUS)", 345);
    SubAlgo = 2;
    Range(0x7FFFF, 2);
    Traced([] { return CurAlgoOps.Program(); });
    const Steps bypass = {"r0=85", "r1=5",  "r2=0",  "r6=170", "r0=170", "r1=2",
                          "r2=0",  "r6=85", "r0=85", "r1=5",   "r2=0",   "r6=32"};
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"vpp14+", "r4=221"}, {"r3=0"}, bypass, {"r2=7"}, {"r3=1"}, bypass, {"r2=8"}, {"vpp14-"}}))
        << Join(steps);

    SubAlgo = 3;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1) << "three dies: two are not in the socket";
    EXPECT_EQ(CountStep(steps, "vpp14+"), 0) << Join(steps);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r9=7", "vcc+"}, {"r4=221", "r3=2"}})) << Join(steps);

    SubAlgo = 4;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);

    Use("S29JL032H(BUS)", 345);
    IdRd = IdRd2 = 0;
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(IdRd, 0x01);
    EXPECT_EQ(IdRd2, 0x227E);
}

// Record 376: pages whose words are all FFFFh are not written; a written
// page has 12 V on pin 35 around its commands and words, then a verify
// after a reset sequence. A cell that will not take its word has the page
// written ten times and fails.
TEST_F(RegisterWordFlash, Record376PageWrites) {
    Use("MX29F1615(BUS)", 376);
    pg.Page = 4;
    Range(0, 8);
    for (std::uint32_t a = 0; a < 4; ++a) SetWord(a, 0xFFFF);
    for (std::uint32_t a = 4; a < 8; ++a) SetWord(a, 0x8181);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    for (std::uint32_t a = 4; a < 8; ++a) EXPECT_EQ(ChipWord(a), 0x8181) << a;
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=1", "vcc+"},
                                       {"vpp35+", "r0=85", "r1=85", "r6=170"},
                                       {"r6=160", "r1=0", "r0=4", "r7=129", "r6=129"},
                                       {"r0=7", "r7=129", "r6=129", "vpp35-"},
                                       {"r6=240", "vpp35-", "r1=0", "r0=4", "r6?"},
                                       {"vcc-", "r4=0", "gnd-"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r6=160"), 1) << "the blank page was written";

    faults->stuckBitAddr = 5;
    faults->stuckBitMask = 0x02;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1) << ui.LogText();
    EXPECT_EQ(CountStep(steps, "r6=160"), 10) << Join(steps);
    faults->stuckBitMask = 0;
}

// Record 376 from a split buffer: each page takes the words of its own lane
// (the odd one here), not the words that follow in the buffer.
TEST_F(RegisterWordFlash, Record376TakesTheWordsOfTheSplitLane) {
    Use("MX29F1615(BUS)", 376);
    pg.Page = 4;
    svBlankBeforePgm.Set(0);
    constexpr std::uint32_t first = 0x42, n = 0x10;
    auto word = [](std::uint32_t i) { return static_cast<std::uint16_t>((i * 0x9E37u) ^ 0x1234u); };
    const int r = ProgramSplitLane(first, n, 4 * n, [&word](std::uint32_t i) { SetWord(i, word(i)); });
    ASSERT_EQ(r, 1) << ui.LogText();
    for (std::uint32_t k = 0; k < n; ++k) ASSERT_EQ(ChipWord(first + k), word(2 * k + 1)) << std::hex << first + k;
}

// Record 376's command cycles leave register 2 alone: a page past the first
// 64K words is written and verified in its own bank. A row without a page
// size is refused before any supply is on.
TEST_F(RegisterWordFlash, Record376CommandsKeepTheBank) {
    Use("MX29F1615(BUS)", 376);
    pg.Page = 4;
    Range(0x10000, 4);
    for (std::uint32_t a = 0x10000; a < 0x10004; ++a) SetWord(a, 0x81F0);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x10002), 0x81F0);
    EXPECT_EQ(ChipWord(0x2), 0xFFFF) << "written in bank 0";
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r2=1", "r4=1", "vcc+"},
                                       {"vpp35+", "r0=85", "r1=85", "r6=170", "r0=170", "r1=42", "r6=85"},
                                       {"r6=240", "vpp35-", "r1=0", "r0=0", "r6?"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r2=0"), 0) << Join(steps);

    pg.Page = 0;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << "powered without a page size";
}

// Record 341 puts its addresses in registers 8 and 9 and 9 V on pin 35 for
// the program, which the part takes as its one-cycle program; the
// identifier read needs the full unlock.
TEST_F(RegisterWordFlash, Record341AddressesThroughRegisters8And9) {
    Use("MX29F1600(REG)", 341);
    Range(0x123, 1);
    SetWord(0x123, 0x8080);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(
        HasRunsInOrder(steps, {{"r3=1", "r4=48", "vcc+", "r4=49", "r3=0"},
                               {"vpp35+", "r1=1"},
                               {"r8=85", "r9=5", "r6=160", "r8=35", "r9=1", "r7=128", "r6=128", "r8=35", "r9=1", "r6?"},
                               {"vpp35-", "r3=1", "r4=49", "vcc-"}}))
        << Join(steps);
    EXPECT_EQ(ChipWord(0x123), 0x8080);
    EXPECT_EQ(ChipWord(0x122), 0xFFFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(IdRd & 0xFF, 0xC2u);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace fennick::test
