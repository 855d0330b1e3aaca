// Word-wide JEDEC flash with sector lockdown on the simulated parallel-port
// programmers: the record through the sequencer against the JEDEC NOR model
// with lockdown, its own register steps and its lockdown routines.
#include "algo/parallel/jedec_lockdown_flash.h"

#include <gmock/gmock.h>

#include <vector>

#include "algo/parallel/latch_flash_bench.h"
#include "core/program_state.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x9E37u + (a >> 5)) ^ 0x5AA5u); }

class LockdownFlash : public LatchFlashBench {
protected:
    latch::SectorProtRoutine Routine(const std::string& name) {
        for (auto& [n, r] : JedecLockdownFlashProtRoutines())
            if (n == name) return r;
        return {};
    }
};

// Erase, blank check, program, verify, read back against the model's array;
// the single-pulse program mode is entered once and each word written alone.
TEST_F(LockdownFlash, TheRoundTripAndTheProgramModeEntry) {
    Use("AT49BV160", 78);
    Words(2);
    SetWord(0, 0x1234);
    SetWord(1, 0xFFFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1);
    EXPECT_TRUE(
        HasRunsInOrder(steps, {{"gnd+", "r0=0", "r1=0", "r2=0", "r3=255", "r4=147", "r5=0", "r8=4", "vcc+", "r4=211"},
                               {"r3=0", "r4=221", "r0=85", "r1=85", "r2=0", "r6=170", "r0=170", "r1=42", "r2=0",
                                "r6=85", "r0=85", "r1=85", "r2=0", "r6=128"},
                               {"r0=85", "r1=85", "r2=0", "r6=160"},
                               {"r0=0", "r7=18", "r6=52", "r4=223", "r6?", "r7?", "r4=221"},
                               {"r4=147", "r3=255", "vcc-", "gnd-"}}));
    EXPECT_EQ(CountStep(steps, "r6=160"), 1) << "the mode is entered once";
    const std::uint32_t words = 0x10100;  // past a 64 K-word bank
    Words(words);
    for (std::uint32_t a = 0; a < words; ++a) SetWord(a, Pattern(a));
    SetChipWord(5, 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < words; ++a) ASSERT_EQ(ChipWord(a), Pattern(a)) << std::hex << a;
    for (std::uint32_t a = 0; a < words; ++a) SetWord(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < words; ++a) ASSERT_EQ(Word(a), Pattern(a)) << std::hex << a;
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// A range that starts inside a 64 K-word bank: register 2 goes out with the
// first word, so the words land in their own bank and read back from it.
TEST_F(LockdownFlash, ARangeInsideABankSetsItsHighLinesAtTheFirstWord) {
    Use("AT49BV160", 78);
    FillWords(0x18005, 0x18008, Pattern);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r1=128", "r2=1"}, {"r0=5"}})) << Join(steps);
    for (std::uint32_t a = 0x18005; a <= 0x18008; ++a) EXPECT_EQ(ChipWord(a), Pattern(a)) << std::hex << a;
    EXPECT_EQ(ChipWord(0x8005), 0xFFFF) << "the words went to the first bank";
    for (std::uint32_t i = 0; i < 4; ++i) SetWord(i, 0);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Read(2); }), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Word(i), Pattern(0x18005 + i)) << i;
}

// SubAlgo1 0: each word as AA, 55, A0 and the word in the command-cycle
// mode; the completion methods by the device flags; methods 3 up are refused.
TEST_F(LockdownFlash, TheWordCyclesAndTheCompletionMethods) {
    struct Case {
        std::uint32_t flags;
        Steps check;  // after the word's data
    };
    const Case cases[] = {
        {0x0000, {"r6=52", "r4=223", "r6?", "r7?", "r4=221"}},
        {0x1000, {"r6=52", "r4=223", "r6?", "r7?", "r4=221", "r4=223", "r6?", "r7?", "r4=221"}},
        {0x2000, {"r6=52", "r4=223", "r4=221", "r4=147"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Use("AT49BV160", 78);
        SubAlgo1 = 0;
        CurDev.DevFlags = c.flags;
        pg.Tpwp = 20;
        Words(1);
        SetWord(0, 0x1234);
        ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
        EXPECT_TRUE(HasRunsInOrder(
            steps, {{"r3=0", "r4=221", "r8=8"}, {"r0=0", "r6=170", "r6=85", "r6=160", "r7=18"}, c.check}));
    }
    // A failing check ends the run at once.
    CurDev.DevFlags = 0x0000;
    SubAlgo1 = 1;
    Words(2);
    SetWord(0, 0x1234);
    SetWord(1, 0x1234);
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(CountStep(steps, "r4=223"), 10) << "ten reads, no retry";

    CurDev.DevFlags = 0x3000;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), 0);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size());
}

// Lockdown of the flagged sectors, read back by the status routine; a locked
// sector refuses to program, the Protection Override (12 V on pin 12) lifts
// that for program and erase, and an unflagged locked sector fails the write.
TEST_F(LockdownFlash, LockdownAndTheProtectionOverride) {
    Use("AT49BV160", 78);
    const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
    const int count = static_cast<int>(sectors.size()) - 1;
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(count), 0);
    flags[1] = 1;
    ASSERT_EQ(Traced([&] { return Routine("PgmSectorProt_78")(flags, count, sectors); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRun(steps, {"r0=85", "r1=85", "r2=0", "r6=170", "r0=170", "r1=42", "r2=0", "r6=85", "r0=0", "r1=16",
                               "r2=0", "r6=64"}))
        << "40h at sector 1 (4 K words up)";
    std::vector<std::uint8_t> read(static_cast<std::size_t>(count), 9);
    ASSERT_EQ(Traced([&] { return Routine("RdSectorProt_78")(read, count, sectors); }), 1);
    EXPECT_EQ(read, flags);

    const std::uint32_t locked = sectors[1] << 12;
    Words(locked + 1);
    for (std::uint32_t a = 0; a <= locked; ++a) SetWord(a, 0x0F0F);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, locked);

    ProtectOverride = 1;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r4=211", "vpp12+"}, {"vpp12-", "r4=147"}}));
    EXPECT_EQ(ChipWord(locked), 0x0F0F);
    ProtectOverride = 0;

    std::vector<std::uint8_t> none(static_cast<std::size_t>(count), 0);
    EXPECT_EQ(Traced([&] { return Routine("PgmSectorProt_78")(none, count, sectors); }), -1)
        << "a locked sector that is not selected disagrees";
}

// The two-die part: register 9 := 13 at power-up, 11 for the second die, at
// the first address past the boundary too; both erase passes check every
// socket; the special part is powered at 3.3 V.
TEST_F(LockdownFlash, TheTwoDiePartAndThe33VoltPart) {
    Use("AT49BV160", 78);
    CurDev.DevFlags = 0x400;
    CurDev.Size = 0x200000;
    ChipStart = 0x100005;
    ChipEnd = 0x100006;
    BufStart = 0;
    BufEnd = 3;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Read(2); }), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r4=211", "r9=13"}, {"r5=1", "r9=11", "r6?"}}));

    Words(1);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=16"}, {"r3=254", "r4=223"}, {"r9=11"}, {"r6=16"}, {"r3=254", "r4=223"}}));

    pg.MfgId = 0xBF;
    pg.DevId = 0x272F;
    pg.Vccp = 500;
    faults->emptySocket = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(OpState.VCCP, 33);
}

// On two gang sockets each erase pass of the two-die part waits for socket
// 0 and then socket 1, the second pass starting again at socket 0.
TEST_F(LockdownFlash, BothErasePassesCheckEverySocket) {
    Use("AT49BV160", 78, 3);
    board->InsertChip("AT49BV160", sim::MakeChipModel("AT49BV160"), "", 1);
    GangIdx = 1;
    CurDev.DevFlags = 0x400;
    Words(1);
    const int r = Traced([] { return CurAlgoOps.Erase(); });
    GangIdx = 0;
    ASSERT_EQ(r, 1) << ui.LogText();
    const Steps socket0 = {"r3=254", "r4=223"}, socket1 = {"r3=253", "r4=223"};
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=16"}, socket0, socket1, {"r9=11"}, {"r6=16"}, socket0, socket1}))
        << Join(steps);
}

}  // namespace
}  // namespace fennick::test
