// Word-wide Intel-command flash on the latch bus of models 0 and 3: the
// catalogue rows with their parts in the socket end to end, and each
// family's own steps on the bus.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/intel_word_latch.h"
#include "algo/parallel/latch_flash_bench.h"
#include "core/log.h"
#include "core/result.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

// Presses ESC at the first shown wait time, and answers Yes.
struct EscOnWait : RecordingFrontend {
    EscOnWait() { answers.assign(8, true); }
    void SetStatusText(int panel, std::string_view text) override {
        RecordingFrontend::SetStatusText(panel, text);
        if (panel == 1) AbortReq = 1;
    }
};

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x9E37u + (a >> 7)) ^ 0x5AA5); }

class IntelWordLatch : public LatchFlashBench {
protected:
    void Fill(std::uint32_t first, std::uint32_t last) { FillWords(first, last, Pattern); }
};

struct Part {
    const char* name;
    int algo;
    std::uint32_t first, last;  // a range that starts past a 64 K-word boundary where the part has one
};
constexpr Part kParts[] = {
    {"TMS28F210", 19, 0xFF80, 0xFFFF},
    {"TMS28F210(SECTOR)", 79, 0xFF00, 0xFF7F},  // the 12 V kind of the other logic (SubAlgo 1)
    {"28F800B3-T", 38, 0x1FFC0, 0x2003F},
    {"28F160S5", 89, 0xFFF0, 0x1800F},
    {"LH28F800SU", 28, 0xFFF0, 0x1000F},
};

// Erase, blank check, program, verify and read give back the input at the
// range's own words, and the part holds it there.
TEST_F(IntelWordLatch, RoundTrip) {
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
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A stuck bit fails the program at its own word; the words before it hold
// their data.
TEST_F(IntelWordLatch, AStuckBitIsReportedAtItsWord) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.name);
        Use(p.name, p.algo);
        svBlankBeforePgm.Set(0);
        Fill(p.first, p.first + 0x3F);
        for (std::uint32_t i = 0; i < 0x40; ++i) SetWord(i, static_cast<std::uint16_t>(Pattern(p.first + i) & 0xFFF7));
        faults->stuckBitAddr = p.first + 0x21;
        faults->stuckBitMask = 0x08;
        // Pulse and verify finds it itself; the status kinds in the verify
        // that follows the program.
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.CurAddr, p.first + 0x21);
        EXPECT_EQ(ChipWord(p.first + 0x20), Word(0x20));
    }
}

// The identifier of the parts that read one.
TEST_F(IntelWordLatch, ReadIdentifier) {
    for (const char* name : {"28F800B3-T", "28F160S5"}) {
        SCOPED_TRACE(name);
        Use(name, std::string(name) == "28F160S5" ? 89 : 38);
        EXPECT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
        EXPECT_EQ(IdRd, 0x89u);
        EXPECT_EQ(IdRd2, static_cast<std::uint32_t>(dev.DevId));
    }
}

// ---- Steps on the bus ----

// Algorithm 19: every command word goes to all sockets (register 3 = 0, the
// low byte, the high byte, 255); a word is 40h, the word, the pulse, C0h and
// the read-back of each socket alone; a blank word is not sent.
TEST_F(IntelWordLatch, PulseAndVerifySteps) {
    Use("TMS28F210", 19);
    svBlankBeforePgm.Set(0);
    Words(3);
    SetWord(0, 0x1234);
    SetWord(1, 0xFFFF);
    SetWord(2, 0xABCD);
    GangIdx = 1;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);  // no second socket reads back
    GangIdx = 0;
    EXPECT_TRUE(HasRunsInOrder(steps, {
                                          {"gnd+", "r0=0", "r1=0", "r2=0", "r3=255", "r4=159", "r5=0", "vcc+", "vpp5+"},
                                          {"r4=153", "r1=0", "r2=0", "r0=0"},
                                          {"r3=0", "r6=64", "r7=0", "r3=255", "r3=0", "r6=52", "r7=18", "r3=255",
                                           "r3=0", "r6=192", "r7=0", "r3=255", "r3=254", "r4=143", "r6?", "r7?",
                                           "r4=153", "r3=253", "r4=143", "r6?", "r7?", "r4=153", "r3=255"},
                                          {"r4=31", "r3=255", "vpp5-", "vcc-", "gnd-"},
                                      }))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(Count("r6=64"), pg.Retry);
}

// The erase walk stays at a word until it reads FFFFh: without 12 V the part
// never erases, so the first word gets every pulse of the budget and the
// erase fails there; SubAlgo 1 verifies without A0h and ends each pulse with
// C0h. A kind the family does not know is refused before any supply.
TEST_F(IntelWordLatch, EraseWalkSteps) {
    Use("TMS28F210", 19);
    Words(4);
    pg.Vpp = 500;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(OpState.CurAddr, 0u);
    EXPECT_EQ(Count("r6=160"), 1002);  // one erase verify before each pulse
    EXPECT_EQ(Count("r6=32"), 2 * 1002);  // the pulse whose count before it passed 1000 is still given
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=157"},
                                       {"r3=0", "r6=160", "r7=0", "r3=255", "r3=254", "r4=143", "r6?", "r7?",
                                        "r4=153", "r3=255", "r3=0", "r6=32", "r7=0", "r3=255", "r3=0", "r6=32"}}))
        << ::testing::PrintToString(steps);

    SubAlgo = 1;
    pg.Vpp = 1200;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(Count("r6=160"), 0);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=32", "r7=0", "r3=255", "r3=0", "r6=32", "r7=0", "r3=255", "r3=0",
                                        "r6=192"}}))
        << ::testing::PrintToString(steps);
    for (std::uint32_t a = 0; a < 4; ++a) EXPECT_EQ(ChipWord(a), 0xFFFF);

    SubAlgo = 2;
    SetChipWord(0, 0x1234);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "vcc+"), 0);
    EXPECT_EQ(ChipWord(0), 0x1234);

    // A confirmed break at the walk's first wait ends the erase with 3.
    SubAlgo = 0;
    pg.Vpp = 500;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    EscOnWait esc;
    EXPECT_EQ(CurAlgoOps.Erase(), kUserBreak);
    EXPECT_FALSE(board->AnySupplyOn());
}

// Algorithm 79's erase walk gives at most 1000 pulses and ends as the
// thousandth is given, without a verify after it.
TEST_F(IntelWordLatch, SectorCommandEraseBudget) {
    Use("TMS28F210(SECTOR)", 79);
    Words(2);
    pg.Vpp = 500;  // the part does not erase
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(OpState.CurAddr, 0u);
    EXPECT_EQ(Count("r6=160"), 1000);
    EXPECT_EQ(Count("r6=32"), 2 * 1000);
}

// Algorithm 38 erases the blocks of its list, each 20h D0h at the block's
// start, and keeps one log line, rewritten per block; a SubAlgo without a
// list is refused untouched.
TEST_F(IntelWordLatch, BlockListEraseSteps) {
    EXPECT_EQ(Blk38Tbl().size(), 24u);
    Use("28F800B3-T", 38);
    ui.log.clear();
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(Count("r6=32"), 23);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r0=0", "r1=0", "r2=0", "r7=0", "r6=32", "r7=0", "r6=208"},
                                       {"r0=0", "r1=128", "r2=0", "r7=0", "r6=32"},
                                       {"r0=0", "r1=128", "r2=7", "r7=0", "r6=32"},
                                       {"r0=0", "r1=144", "r2=7", "r7=0", "r6=32"},
                                       {"r0=0", "r1=240", "r2=7", "r7=0", "r6=32"}}))
        << ::testing::PrintToString(steps);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Block Address 7F000h - 7FFFFh Erase ok!"));
    EXPECT_THAT(ui.LogText(), ::testing::Not(::testing::HasSubstr("Block Address 00000h")));

    SubAlgo = 1;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "vcc+"), 0);
}

// With a second gang socket (whose bus floats high and so reads ready): the
// block erase wait reads one socket a step of 100 ms, socket 1 only in the
// step after socket 0 was ready. A word whose wait timed out is written again
// to the socket that did not get ready, alone.
TEST_F(IntelWordLatch, BlockListGangWaits) {
    Use("28F800B3-T", 38);
    GangIdx = 1;
    view.waitsFrom = 50000;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1);
    view.waitsFrom = -1;
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=208", "wait 101000", "r3=254", "r4=127"},
                                       {"r3=254", "r4=127", "r6?", "r7?", "r4=253", "wait 101000", "r3=253", "r4=127",
                                        "r6?", "r7?", "r4=253", "r3=0"}}))
        << ::testing::PrintToString(steps);

    svBlankBeforePgm.Set(0);
    Words(1);
    SetWord(0, 0x1234);
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    GangIdx = 0;
    EXPECT_EQ(Count("r6=64"), pg.Retry);
    EXPECT_EQ(Count("r3=0"), 1);  // all sockets only before the first word
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=127", "r6?", "r7?", "r4=253", "r7=0", "r6=64", "r7=18", "r6=52", "r3=254"}}))
        << ::testing::PrintToString(steps);
}

// Algorithm 89 writes every word, FFFFh too, each 40h and the word (the low
// byte first) then polled; its erase goes every 32 K words from the range's
// start, and a confirmed abort ends it with 3.
TEST_F(IntelWordLatch, FlashFileSteps) {
    Use("28F160S5", 89);
    svBlankBeforePgm.Set(0);
    Words(3);
    SetWord(0, 0xFFFF);
    SetWord(1, 0x0102);
    SetWord(2, 0xFFFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1);
    EXPECT_EQ(Count("r6=64"), 3);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r8=1", "vpp5+", "r8=2", "r9=1"},
                                       {"r3=0", "r4=153"},
                                       {"r0=1", "r6=64", "r7=0", "r6=2", "r7=1", "r4=143", "r6?", "r7?", "r4=153"}}))
        << ::testing::PrintToString(steps);

    ChipStart = 0x8000;
    ChipEnd = 0x27FFF;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1);
    EXPECT_EQ(Count("r6=32"), 4);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r1=128", "r2=0", "r6=32"}, {"r1=0", "r2=1", "r6=32"},
                                       {"r1=128", "r2=1", "r6=32"}, {"r1=0", "r2=2", "r6=32"}}))
        << ::testing::PrintToString(steps);

    faults->chipNeverReady = true;
    EscOnWait esc;
    EXPECT_EQ(CurAlgoOps.Erase(), kUserBreak);
    EXPECT_FALSE(board->AnySupplyOn());
}

// Algorithm 28 puts its commands on register 6 alone and the word's high
// byte before its low byte, and reads register 7 first; its erase goes
// over sixteen 32 K-word blocks, each 20h D0h polled, then FFh.
TEST_F(IntelWordLatch, LowByteCommandSteps) {
    Use("LH28F800SU", 28);
    svBlankBeforePgm.Set(0);
    Words(1);
    SetWord(0, 0x0102);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=255", "r4=10", "r5=4", "vcc+", "r4=11"},
                                       {"vpp5+", "r4=9", "r3=0"},
                                       {"r0=0", "r6=64", "r7=1", "r6=2", "r4=3", "r7?", "r6?", "r4=9"},
                                       {"vpp5-", "r4=10", "r3=255", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);

    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1);
    EXPECT_EQ(Count("r6=32"), 16);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r1=0", "r2=0", "r6=32", "r6=208", "r4=3", "r7?", "r6?", "r4=9"},
                                       {"r4=9", "r6=255", "r1=128", "r2=0", "r6=32"},
                                       {"r1=128", "r2=7", "r6=32", "r6=208"}}))
        << ::testing::PrintToString(steps);
}

// Algorithm 79 (no part of ours has its command logic): the steps against an
// empty socket. SubAlgo 0 lifts the software data protection with its seven
// reads before writing, programs with 10h and the word, and erases sectors
// of 128 words from address 0; SubAlgo 1 programs with 40h, the word, C0h and
// the pulse time under 12 V.
TEST_F(IntelWordLatch, SectorCommandSteps) {
    const DeviceEntry* row = FindDevice("TMS28F210");
    ASSERT_NE(row, nullptr);
    DeviceEntry d = *row;
    d.Algo = 79;
    d.DownNo = 88;
    d.Size = 0x100;
    ASSERT_TRUE(FamilyBench::Use(d, 0, true)) << ui.LogText();
    svBlankBeforePgm.Set(0);
    Words(1);
    SetWord(0, 0x0102);
    SubAlgo = 0;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);  // the empty socket never shows the word
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=146", "r5=8", "vcc+", "r4=147"},
                                       {"r3=0", "r0=35", "r1=24", "r4=147", "r6?", "r4=145", "r0=32", "r1=24"},
                                       {"r0=26", "r1=4", "r4=147", "r6?", "r4=145", "r0=0", "r1=0", "r4=147", "r6?",
                                        "r4=145", "r3=255"},
                                       {"r0=0", "r6=16", "r7=0", "r6=2", "r7=1", "r4=147", "r6?", "r7?", "r4=145"},
                                       {"r4=147", "r3=255", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(Count("r6=16"), 10);

    // An empty socket never reads ready: the first sector's 100 polls, then -1.
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=255", "r4=145", "r3=0", "r0=0", "r1=0", "r2=0", "r6=32", "r7=0", "r6=208",
                                        "r7=0", "r4=147", "r6?", "r7?", "r4=145"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(Count("r6=32"), 1);
    EXPECT_EQ(Count("r6?"), 8 + 100);

    SubAlgo = 1;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r4=147", "vpp5+", "r4=145", "r3=0"},
                                       {"r0=0", "r6=64", "r7=0", "r6=2", "r7=1", "r6=192", "r7=0", "r4=147", "r6?"},
                                       {"vpp5-", "r4=147", "r3=255", "vcc-"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(Count("r6=64"), 25);

    // The pulse time runs between the word and C0h, which ends the pulse.
    view.waitsFrom = 1;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=2", "r7=1", "wait 20", "r6=192", "r7=0", "r4=147", "r6?"}}))
        << ::testing::PrintToString(steps);
}

// Algorithm 79 with SubAlgo 0 (its stand-in's round trip runs in the
// sweep): its steps against an empty socket. The erase reads the unprotect addresses, then
// gives 20h D0h at each 128-word sector and waits for bit 7; the program is
// 10h and the word, up to 20 reads, FFFFh after a failed try, ten tries.
// Every way out powers down.
TEST_F(IntelWordLatch, SectorKindSteps) {
    const DeviceEntry* row = FindDevice("FLASH79-SECTOR16");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(FamilyBench::Use(*row, 0, true)) << ui.LogText();
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);  // nothing sets bit 7
    Steps unprotect;
    for (std::uint32_t a : {0x1823u, 0x1820u, 0x1822u, 0x0418u, 0x041Bu, 0x0419u, 0x041Au, 0x0000u})
        for (const std::string& s : {"r0=" + std::to_string(a & 0xFF), "r1=" + std::to_string(a >> 8), std::string("r4=147"),
                                     std::string("r6?"), std::string("r4=145")})
            unprotect.push_back(s);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=146", "r5=8", "vcc+", "r4=147"},
                                       unprotect,
                                       {"r6=32", "r7=0", "r6=208", "r7=0"},
                                       {"r4=147", "r3=255", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(Count("r6=208"), 1) << "the first sector's time-out ends the erase";

    Words(1);
    SetWord(0, 0x1234);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(Count("r6=16"), 10);
    EXPECT_EQ(Count("r6=52"), 10);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=16", "r7=0", "r6=52", "r7=18"}, {"r6=255", "r7=255"}, {"vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);
}

}  // namespace
}  // namespace fennick::test
