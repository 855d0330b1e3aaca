// Status-register Intel-command flash on the latch bus of models 0 and 3:
// the catalogue rows with their parts in the socket end to end, the status
// errors, and each family's own steps on the bus.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_status_latch.h"
#include "algo/parallel/latch_flash_bench.h"
#include "core/log.h"
#include "core/result.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x3B1Fu + (a >> 5)) ^ 0xC33C); }

class IntelStatusLatch : public LatchFlashBench {
protected:
    void Fill(std::uint32_t first, std::uint32_t last) { FillWords(first, last, Pattern); }
    // A row of the family's parts under another algorithm, with an empty socket.
    void UseEmpty(const char* name, int algo) {
        const DeviceEntry* row = FindDevice(name);
        ASSERT_NE(row, nullptr);
        dev = *row;
        dev.Algo = static_cast<decltype(dev.Algo)>(algo);
        dev.DownNo = 90;
        ASSERT_TRUE(FamilyBench::Use(dev, 0, true)) << ui.LogText();
    }
};

struct Part {
    const char* name;
    int algo;
    std::uint32_t first, last;
};
constexpr Part kParts[] = {
    {"28F160C3T", 26, 0xFFF80, 0xFFFFF},  // the top parameter blocks
    {"28F320W30B", 64, 0xFFC0, 0x1003F},
};

// Erase, blank check, program, verify and read give back the input; the
// parts' blocks are all locked at power-up and unlocked before writing.
TEST_F(IntelStatusLatch, RoundTrip) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.name);
        Use(p.name, p.algo);
        std::fill(Chip().begin(), Chip().end(), 0x3C);
        Fill(p.first, p.last);
        svBlankBeforePgm.Set(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = p.first; a <= p.last; ++a) ASSERT_EQ(ChipWord(a), Pattern(a)) << std::hex << a;
        for (std::uint32_t i = 0; i <= p.last - p.first; ++i) SetWord(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = p.first; a <= p.last; ++a) ASSERT_EQ(Word(a - p.first), ChipWord(a)) << std::hex << a;
        EXPECT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
        EXPECT_EQ(IdRd, 0x89u);
        EXPECT_EQ(IdRd2, static_cast<std::uint32_t>(dev.DevId));
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A stuck bit is found by the verify at its word; a locked block (no unlock
// asked for) makes the status report a program error, logged once, and the
// erase stops on the erase-error bit.
TEST_F(IntelStatusLatch, StuckBitsAndStatusErrors) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.name);
        Use(p.name, p.algo);
        svBlankBeforePgm.Set(0);
        Fill(p.first, p.first + 0x3F);
        for (std::uint32_t i = 0; i < 0x40; ++i) SetWord(i, static_cast<std::uint16_t>(Pattern(p.first + i) & 0xFFF7));
        faults->stuckBitAddr = p.first + 0x11;
        faults->stuckBitMask = 0x08;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.CurAddr, p.first + 0x11);
    }

    Use("28F160C3T", 26);
    SubAlgo1 = 0;
    svBlankBeforePgm.Set(0);
    Fill(0, 3);
    ui.log.clear();
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), " Word Program Error!"), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0), 0xFFFF);
    SetChipWord(0, 0x1234);
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(Count("r6=32"), 1);
    EXPECT_EQ(ChipWord(0), 0x1234);
}

// A row that the tables do not have is refused before any supply: a block
// table row of algorithm 26 past the known ones, a SubAlgo of algorithm 64
// outside its list ("Wrong Setting!!!"), a Blk91Tbl row past the table.
TEST_F(IntelStatusLatch, UnknownRowsAreRefusedUnpowered) {
    struct Case {
        const char* name;
        int algo;
        int sub, sub1;
    };
    for (const Case c : {Case{"28F160C3T", 26, 12, 1}, Case{"28F320W30B", 64, 6, 0}, Case{"28F320C3B", 91, 0, 6}}) {
        SCOPED_TRACE(c.algo);
        UseEmpty(c.name, c.algo);
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        SubAlgo1 = static_cast<std::uint8_t>(c.sub1);
        for (auto entry : {CurAlgoOps.Program, CurAlgoOps.Erase}) {
            EXPECT_EQ(Traced(entry), -1);
            EXPECT_EQ(Count("vcc+"), 0) << ::testing::PrintToString(steps);
        }
    }
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Wrong Setting!!!"));

    // Reading needs no layout: algorithm 64 says so and reads on.
    UseEmpty("28F320W30B", 64);
    SubAlgo = 6;
    ui.log.clear();
    EXPECT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Wrong Setting!!!"));
    EXPECT_EQ(Count("vcc+"), 1);
}

// Algorithm 26 unlocks each block of its row (60h D0h at the block's
// start), programs with 40h, the high byte, the low byte and a status read,
// and erases the row's blocks in order.
TEST_F(IntelStatusLatch, BlockTableSteps) {
    Use("28F160C3T", 26);
    svBlankBeforePgm.Set(0);
    Fill(0xF8000, 0xF8000);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_EQ(Count("r6=96"), 39);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=2", "r5=0", "vcc+", "r4=3", "r0=0", "r1=128", "r2=15"},
                                       {"vpp13+", "r4=9", "r3=0"},
                                       {"r3=0", "r1=0", "r2=0", "r6=96", "r6=208"},
                                       {"r3=0", "r1=128", "r2=15", "r6=96", "r6=208"},
                                       {"r3=0", "r1=240", "r2=15", "r6=96", "r6=208", "r0=0", "r1=128", "r2=15"},
                                       {"r0=0", "r6=64", "r7=" + std::to_string(Pattern(0xF8000) >> 8),
                                        "r6=" + std::to_string(Pattern(0xF8000) & 0xFF), "r4=3", "r6?", "r7?", "r4=9"},
                                       {"vpp13-", "r3=255", "r4=11", "vcc-"}}))
        << ::testing::PrintToString(steps);

    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(Count("r6=32"), 39);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=0", "r0=0", "r1=0", "r2=0", "r6=32", "r6=208", "r4=3", "r6?"},
                                       {"r3=0", "r0=0", "r1=128", "r2=0", "r6=32"},
                                       {"r3=0", "r0=0", "r1=240", "r2=15", "r6=32"}}))
        << ::testing::PrintToString(steps);
}

// Algorithm 91 on its packages of two dies, register 3 driving each die's
// CE#: the block erase (the record's way for one maker's parts) frees every
// block of both dies, and a range across the die boundary is blank, goes
// in, verifies and reads back with each word in its own die; the ids come
// from the lower die.
TEST_F(IntelStatusLatch, TwoDieRoundTrip) {
    struct TwoDie {
        const char* name;
        std::uint32_t split;  // the first word of the upper die
        int model;
    };
    for (const TwoDie p : {TwoDie{"2x28F320C3B", 0x200000, 0}, TwoDie{"2x28F640C3BT", 0x400000, 0},
                           TwoDie{"2x28F320C3B", 0x200000, 3}}) {
        SCOPED_TRACE(p.name + std::string(" on model ") + std::to_string(p.model));
        Use(p.name, 91, p.model);
        std::fill(Chip().begin(), Chip().end(), 0x3C);
        CurMfgNo = 94;
        ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
        EXPECT_EQ(static_cast<std::size_t>(std::count(Chip().begin(), Chip().end(), 0xFF)), Chip().size());
        const std::uint32_t first = p.split - 0x40, last = p.split + 0x3F;
        Fill(first, last);
        svBlankBeforePgm.Set(0);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) ASSERT_EQ(ChipWord(a), Pattern(a)) << std::hex << a;
        EXPECT_EQ(ChipWord(first - 1), 0xFFFF);
        EXPECT_EQ(ChipWord(last + 1), 0xFFFF);
        for (std::uint32_t i = 0; i <= last - first; ++i) SetWord(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) ASSERT_EQ(Word(a - first), Pattern(a)) << std::hex << a;
        EXPECT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
        EXPECT_EQ(IdRd, 0x89u);
        EXPECT_EQ(IdRd2, static_cast<std::uint32_t>(dev.DevId));
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A stuck bit in the upper die is reported at its word. Without the unlock
// (field 13 clear) the dies' power-up locks refuse the program. The other
// makers' erase of each die whole (30h D0h) is a command these dies do not
// have: -1, the cells kept. Every exit leaves the socket unpowered (Traced).
TEST_F(IntelStatusLatch, TwoDieFaults) {
    Use("2x28F320C3B", 91);
    svBlankBeforePgm.Set(0);
    constexpr std::uint32_t kSplit = 0x200000;
    Fill(kSplit, kSplit + 0x1F);
    for (std::uint32_t i = 0; i < 0x20; ++i) SetWord(i, static_cast<std::uint16_t>(Pattern(kSplit + i) & 0xFFFE));
    faults->stuckBitAddr = kSplit + 0x13;
    faults->stuckBitMask = 0x01;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, kSplit + 0x13);
    faults->stuckBitMask = 0;

    Use("2x28F320C3B", 91);
    CurDev.DevFlags = 0;
    Fill(0x10, 0x13);
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(ChipWord(0x10), 0xFFFF);

    Use("2x28F320C3B", 91);
    SetChipWord(kSplit, 0x1234);
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(Count("r6=48"), 1);
    EXPECT_EQ(ChipWord(kSplit), 0x1234);
}

// Algorithm 91 works on two dies with register 3 (2 the lower, 1 the
// upper, 3 neither): the blocks of each die from Blk91Tbl, 4096 words for
// the small ones and 8000h words otherwise, addressed within the die. The
// steps against an empty socket, whose status never shows ready, for the
// block erase of its maker's parts.
TEST_F(IntelStatusLatch, TwoDieSteps) {
    const auto row = Blk91Tbl(1);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->blocks[1], 135);
    EXPECT_EQ(row->smallFirst[1], 127);
    EXPECT_FALSE(Blk91Tbl(6).has_value());

    UseEmpty("28F320C3B", 91);
    SubAlgo = 0;
    SubAlgo1 = 1;
    CurDev.DevFlags = 0x100;
    CurMfgNo = 94;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    // The unlock: die 0 from 0 by 4096 words for its eight small blocks, then
    // 8000h; die 1 by 8000h up to its small blocks at the top.
    EXPECT_EQ(Count("r6=96"), 270);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r8=0", "r3=3", "r4=2", "r5=0", "vcc+", "r4=3"},
                                       {"vpp5+", "r4=9", "r3=2", "r1=0", "r2=0", "r6=96", "r6=208", "r1=16", "r2=0"},
                                       {"r1=112", "r2=0", "r6=96", "r6=208", "r1=128", "r2=0", "r6=96", "r6=208",
                                        "r1=0", "r2=1"},
                                       {"r3=1", "r1=0", "r2=0", "r6=96", "r6=208", "r1=128", "r2=0"},
                                       {"r1=0", "r2=63", "r6=96", "r6=208", "r1=128", "r2=63", "r6=96", "r6=208",
                                        "r1=144", "r2=63", "r6=96", "r6=208", "r1=160", "r2=63"},
                                       {"r3=2", "r1=0", "r2=0", "r6=32", "r6=208", "r4=3", "r6?", "r7?", "r4=9"},
                                       {"vpp5-", "r3=255", "r4=11", "vcc-"}}))
        << ::testing::PrintToString(steps);

    // The other makers' parts erase each die whole: 30h D0h on die 0, then die 1.
    CurMfgNo = 27;
    CurDev.DevFlags = 0;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=2", "r6=48", "r6=208", "r4=3", "r6?"}})) << ::testing::PrintToString(steps);
    EXPECT_EQ(Count("r6=48"), 1);
}

}  // namespace
}  // namespace fennick::test
