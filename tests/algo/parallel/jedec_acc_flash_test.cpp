// Word-wide JEDEC flash with the ACC pin on the simulated parallel-port
// programmers: the record through the sequencer against the JEDEC NOR
// model, its own register steps, and its sector-protection routines.
#include "algo/parallel/jedec_acc_flash.h"

#include <gmock/gmock.h>

#include <utility>
#include <vector>

#include "algo/parallel/latch_flash_bench.h"
#include "core/sv_fields.h"
#include "core/program_state.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x9E37u + (a >> 5)) ^ 0x5AA5u); }

class AccFlash : public LatchFlashBench {
protected:
    latch::SectorProtRoutine Routine(const std::string& name) {
        for (auto& [n, r] : JedecAccFlashProtRoutines())
            if (n == name) return r;
        return {};
    }
};

// The identifier by autoselect: socket 0 alone, the unlock cycles and 90h
// under the write value, the two words read under the read value, then the
// reset and the power-down.
TEST_F(AccFlash, TheIdentifierStepsAndCodes) {
    Use("MX29LV160BTC", 46);
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xC2);
    EXPECT_EQ(IdRd2, 0x2249);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {
                   {"gnd+", "r0=0", "r1=0", "r2=0", "r3=255", "r4=147", "r5=0", "r8=4", "vcc+", "r4=211"},
                   {"r3=254", "r4=221", "r0=85", "r1=5", "r2=0", "r6=170", "r0=170", "r1=2", "r2=0", "r6=85", "r0=85",
                    "r1=5", "r2=0", "r6=144"},
                   {"r0=0", "r1=0", "r2=0", "r4=223", "r6?", "r7?", "r4=221"},
                   {"r0=1", "r1=0", "r2=0", "r4=223", "r6?", "r7?", "r4=221"},
                   {"r0=0", "r1=0", "r2=0", "r6=240"},
                   {"r4=147", "r3=255", "vcc-", "gnd-"},
               }));
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Erase, blank check, program, verify and read back through the sequencer,
// compared with the model's array; a blank word is not written.
TEST_F(AccFlash, TheRoundTripThroughTheSequencer) {
    Use("MX29LV160BTC", 46);
    const std::uint32_t words = 0x12000;  // past a 64 K-word bank
    Words(words);
    for (std::uint32_t a = 0; a < words; ++a) SetWord(a, Pattern(a));
    SetWord(0x10, 0xFFFF);
    SetChipWord(0x20, 0x1234);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x20), 0xFFFF);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < words; ++a) ASSERT_EQ(ChipWord(a), Word(a)) << std::hex << a;
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < words; ++a) SetWord(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < words; ++a) ASSERT_EQ(Word(a), ChipWord(a)) << std::hex << a;
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Each word's own cycles in the command-cycle mode, in unlock bypass, and
// the reset pulse between failed tries; a blank word is not sent.
TEST_F(AccFlash, TheWordProgramStepsOfEachMode) {
    struct Case {
        std::uint32_t flags;
        Steps entry;  // after the sockets are enabled
        Steps word;   // the second word, 0x5678 at address 1
    };
    const Case cases[] = {
        {0, {"r3=0", "r4=221", "r8=8"}, {"r0=1", "r4=221", "r6=170", "r6=85", "r6=160", "r7=86", "r6=120", "r4=223"}},
        {0x100,
         {"r3=0", "r4=221", "r0=85", "r1=5", "r2=0", "r6=170", "r0=170", "r1=2", "r2=0", "r6=85", "r0=85", "r1=5",
          "r2=0", "r6=32"},
         {"r0=1", "r4=221", "r6=160", "r7=86", "r6=120", "r4=223"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Use("MX29LV160BTC", 46);
        CurDev.DevFlags = c.flags;
        Words(3);
        SetWord(0, 0x1234);
        SetWord(1, 0x5678);
        SetWord(2, 0xFFFF);
        ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
        EXPECT_TRUE(HasRunsInOrder(steps, {c.entry, c.word, {"r4=147", "r3=255", "vcc-", "gnd-"}}));
        EXPECT_EQ(FindRun(steps, {"r0=2", "r4=221"}), steps.size()) << "the blank word was sent";
        EXPECT_EQ(ChipWord(1), 0x5678);
        EXPECT_EQ(CountStep(steps, "r4=149"), 0);
    }
    // A word that never polls correct: ten tries with a reset pulse between.
    Use("MX29LV160BTC", 46);
    Words(1);
    SetWord(0, 0x1234);
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(CountRun(steps, {"r4=149", "r4=213", "r4=221", "r6=170"}), 9);
    EXPECT_EQ(CountStep(steps, "r6=160"), 10);
}

// The chip erase: 9 V on the ACC pin (pin 14 of adapter 81) around the
// six cycles and the polls of the erase mode; a part without ACC on model 0
// says so in the trace twice and raises no pin.
TEST_F(AccFlash, TheEraseRaisesTheAccPinWhereThePartHasOne) {
    Use("MX29LV320BTC", 46);
    view.supplies = {1, 2};
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r4=211", "vpp14+", "L2=90", "r3=0", "r4=213", "r0=85", "r1=5"},
                                       {"r6=16", "r3=254", "r4=199", "r6?", "r7?", "r4=213"},
                                       {"L2=20", "vpp14-", "r4=147", "r3=255", "vcc-", "gnd-"}}));

    Use("MX29LV160BTC", 46);
    ui.trace.clear();
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(std::count(ui.trace.begin(), ui.trace.end(), "Not Use Acc"), 2);
    EXPECT_EQ(FindRun(steps, {"vpp14+"}), steps.size());
}

// The erase's failure paths: the time limit gives -1, a confirmed break 3,
// an adapter without the ACC line -1 before any supply is on; every exit
// leaves the socket unpowered (Traced checks it).
TEST_F(AccFlash, TheEraseFailurePaths) {
    Use("MX29LV320BTC", 46);
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(CountStep(steps, "r4=199"), 1500);
    EXPECT_TRUE(HasRun(steps, {"vpp14-", "r4=147"}));

    faults->chipNeverReady = false;
    EXPECT_EQ(Traced([] {
                  AbortReq = 1;
                  return CurAlgoOps.Erase();
              }),
              3);
    EXPECT_EQ(CountStep(steps, "r4=199"), 0);

    CurDev.AdtNo = 80;  // no ACC line
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);
    EXPECT_TRUE(ui.LogHas("Adapter 80 has no ACC line for this device.")) << ui.LogText();
}

// The protection write needs the adapter's high-voltage lines of its
// procedure, and the Security slot a sector layout: without them the entry
// is refused with -1 before any supply is on.
TEST_F(AccFlash, TheProtectionWriteRefusesWhatItCannotDrive) {
    struct Case {
        std::uint32_t adapter;
        int subAlgo1;
        const char* line;
    };
    const Case cases[] = {
        {999, 0, "Adapter 999 has no RESET# line for this device."},  // an unlisted adapter
        {107, 1, "Adapter 107 has no OE# line for this device."},     // A9 without OE#
        {92, 3, "Adapter 92 has no CE# line for this device."},       // the unprotect raises CE# too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        Use("MX29LV160BTC", 46);
        CurDev.AdtNo = c.adapter;
        SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
        std::vector<std::uint8_t> flags(35, 0);
        EXPECT_EQ(Traced([&] { return Routine("PgmSectorProt_46")(flags, 35, latch::SectorProtTbl(SubAlgo)); }), -1);
        EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);
        EXPECT_TRUE(ui.LogHas(c.line)) << ui.LogText();
    }
    Use("MX29LV160BTC", 46);
    SubAlgo = 255;  // no sector layout
    EXPECT_EQ(Traced([] { return CurAlgoOps.Security(); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);
}

// Adapter 166 has no high-voltage lines in the record's table: maker 46's
// parts on it get register 9 := 6 at power-up (other makers do not), the
// entries that need no raised line run, and the protection write, which
// needs them, is refused before any supply is on.
TEST_F(AccFlash, Adapter166SetsItsOptionRegisterAndRaisesNoLine) {
    for (const int maker : {46, 45}) {
        SCOPED_TRACE(maker);
        Use("MX29LV160BTC", 46);
        CurDev.AdtNo = 166;
        CurMfgNo = maker;
        ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1) << ui.LogText();
        const bool option = HasRun(steps, {"r9=6", "vcc+"});
        EXPECT_EQ(option, maker == 46) << Join(steps);
        EXPECT_EQ(IdRd2, 0x2249);
    }
    std::vector<std::uint8_t> flags(35, 0);
    EXPECT_EQ(Traced([&] { return Routine("PgmSectorProt_46")(flags, 35, latch::SectorProtTbl(SubAlgo)); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);
    EXPECT_TRUE(ui.LogHas("Adapter 166 has no ")) << ui.LogText();
}

// With the widened command addresses every command cycle carries its low
// byte in bits 8-15 too; the addresses that are only set for reads do not.
TEST_F(AccFlash, WidenedCommandAddresses) {
    Use("MX29LV160BTC", 46);
    CurDev.DevFlags = 0x400 | 0x1000;
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xC2);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r5=0", "r8=4", "r9=1", "vcc+"},
                                       {"r0=85", "r1=85", "r2=0", "r6=170", "r0=170", "r1=170", "r2=0", "r6=85"},
                                       {"r0=0", "r1=0", "r2=0", "r4=223"}}));
    std::vector<std::uint8_t> flags(4, 9);
    const std::vector<std::uint32_t> sectors = {0, 2, 3, 4, 8};
    ASSERT_EQ(Traced([&] { return Routine("RdSectorProt_46")(flags, 4, sectors); }), 1);
    // Sector 2 (8 K words up): 90h at 0x2555 widened, the status read at 0x2002 as it stands.
    EXPECT_TRUE(HasRun(steps, {"r0=85", "r1=117", "r2=0", "r6=144", "r0=2", "r1=32", "r2=0", "r4=199", "r6?"}))
        << Join(steps);
    EXPECT_THAT(flags, ::testing::ElementsAre(0, 0, 0, 0));
}

// The protection write of each procedure leaves exactly the flagged sectors
// protected (read back by the status routine); a protected sector then
// refuses to program, and a procedure past the table is refused untouched.
TEST_F(AccFlash, EachProtectionProcedureProtectsTheFlaggedSectors) {
    // 5 verifies after 90h and 6 works at 10 V: the 1.8 V part takes both.
    const std::pair<const char*, int> cases[] = {{"MX29LV160BTC", 0}, {"MX29LV160BTC", 1}, {"MX29LV160BTC", 2},
                                                 {"MX29LV160BTC", 3}, {"MX29LV160BTC", 4}, {"Am29SL160CB", 5},
                                                 {"Am29SL160CB", 6}};
    for (const auto& [part, sub1] : cases) {
        SCOPED_TRACE(sub1);
        Use(part, 46);
        SubAlgo1 = static_cast<std::uint8_t>(sub1);
        const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
        ASSERT_EQ(sectors.size(), 36u);
        const int count = 35;
        std::vector<std::uint8_t> flags(count, 0);
        flags[1] = flags[34] = 1;
        ASSERT_EQ(Traced([&] { return Routine("PgmSectorProt_46")(flags, count, sectors); }), 1) << ui.LogText();
        std::vector<std::uint8_t> read(count, 9);
        ASSERT_EQ(Traced([&] { return Routine("RdSectorProt_46")(read, count, sectors); }), 1);
        EXPECT_EQ(read, flags);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
    // Sector 1 starts at 0x2000 words.
    Words(0x2001);
    for (std::uint32_t a = 0; a <= 0x2000; ++a) SetWord(a, 0x0F0F);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0x2000u);
    EXPECT_EQ(ChipWord(0x1FFF), 0x0F0F);

    SubAlgo1 = 7;
    std::vector<std::uint8_t> flags(35, 0);
    EXPECT_EQ(Traced([&] { return Routine("PgmSectorProt_46")(flags, 35, latch::SectorProtTbl(SubAlgo)); }), 0);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size());
}

// The stand-in rows of procedures 2, 4 and 5, which no named part takes:
// each brings its procedure from its row, and the write leaves exactly the
// flagged sectors protected on the model whose rule it follows.
TEST_F(AccFlash, EachProcedureStandInRowRunsItsProcedure) {
    const std::pair<const char*, int> rows[] = {
        {"FLASH16-SP46-P2", 2}, {"FLASH16-SP46-P4", 4}, {"FLASH16-SP46-P5", 5}};
    for (const auto& [name, sub1] : rows) {
        SCOPED_TRACE(name);
        Use(name, 46);
        EXPECT_EQ(SubAlgo1, sub1);
        const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
        std::vector<std::uint8_t> flags(35, 0);
        flags[0] = flags[20] = 1;
        ASSERT_EQ(Traced([&] { return Routine("PgmSectorProt_46")(flags, 35, sectors); }), 1) << ui.LogText();
        std::vector<std::uint8_t> read(35, 9);
        ASSERT_EQ(Traced([&] { return Routine("RdSectorProt_46")(read, 35, sectors); }), 1);
        EXPECT_EQ(read, flags);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// The 5 V part on the A9 procedure with CE# at 12 V for the unprotect: the
// record's Security slot writes the dialog's marks.
TEST_F(AccFlash, TheSecuritySlotWritesTheDialogMarks) {
    Use("M29F400BB", 46);
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[0] = 1;
    view.supplies = {1, 2};
    ASSERT_EQ(Traced([] { return CurAlgoOps.Security(); }), 1) << ui.LogText();
    // A9 (pin 7) and OE# (28) at the protection level; CE# (26) joins them for the unprotect pulse.
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=120", "L2=120", "vpp7+", "r3=0", "r4=213"},
                                       {"vpp28+", "vpp26+", "r4=83", "r4=211", "vpp26-", "vpp28-"},
                                       {"L1=10", "L2=10", "r4=147", "r3=255", "vcc-", "gnd-"}}));
    std::vector<std::uint8_t> read(11, 9);
    ASSERT_EQ(Traced([&] { return Routine("RdSectorProt_46")(read, 11, latch::SectorProtTbl(SubAlgo)); }), 1);
    EXPECT_THAT(read, ::testing::ElementsAre(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// Procedures 5 and 6 by their steps, on a part that takes neither: 5 pulses
// each sector under RESET# at 12 V and verifies after 90h (up to 1,000
// tries), which this part does not answer; 6 works at 10 V with long pulses,
// below this part's VID, and ends with a reset to all sockets. Both fail.
TEST_F(AccFlash, TheStepsOfProcedures5And6) {
    Use("MX29LV160BTC", 46);
    const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
    std::vector<std::uint8_t> flags(35, 0);
    view.supplies = {1, 2};

    SubAlgo1 = 5;
    EXPECT_EQ(Traced([&] { return Routine("PgmSectorProt_46")(flags, 35, sectors); }), -1);
    // The status is read where the 90h cycle left the latches.
    const Steps unprotectTry = {"r0=66", "r1=0",   "r2=0",   "r6=96", "r0=2", "r1=0",
                                "r2=0",  "r6=144", "r4=199", "r6?",   "r7?",  "r4=213"};
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vpp7-"},
                                       {"r3=0", "r4=213", "vpp12+", "r6=96"},
                                       unprotectTry,
                                       {"r6=240", "r3=255", "vpp12-", "L1=10", "L2=10", "r4=147"}}));
    EXPECT_EQ(CountRun(steps, unprotectTry), 1000);
    // Widened, the 90h cycle goes to sector + 202h, and the status is read there too.
    CurDev.DevFlags = 0x400;
    EXPECT_EQ(Traced([&] { return Routine("PgmSectorProt_46")(flags, 35, sectors); }), -1);
    EXPECT_EQ(CountRun(steps, {"r0=2", "r1=2", "r2=0", "r6=144", "r4=199", "r6?", "r7?", "r4=213"}), 1000)
        << Join(steps);
    CurDev.DevFlags = 0;

    SubAlgo1 = 6;
    EXPECT_EQ(Traced([&] { return Routine("PgmSectorProt_46")(flags, 35, sectors); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=120", "L2=120", "L1=100", "L2=100", "vpp7+", "r3=0", "r4=213"},
                                       {"r0=2", "r1=0", "r2=0", "vpp28+", "r4=83", "r4=211", "vpp28-"},
                                       {"r3=0", "r6=240", "r3=255", "vpp7-"},
                                       {"vpp7-", "r3=0", "r6=240", "r3=255", "L1=10", "L2=10", "r4=147"}}));
    // Below VID the part reads its array: every sector "protects" at once,
    // and the unprotect runs out of its 100 tries.
    EXPECT_EQ(CountStep(steps, "r4=83"), 35 + 100);
}

// On the eight-socket model with three sockets: the erase waits for socket
// 0, then 1, then 2, and each word's data polling selects every socket in
// turn before all are enabled again; all three chips take the data.
TEST_F(AccFlash, TheGangSockets) {
    Use("MX29LV160BTC", 46, 3);
    for (int n = 1; n <= 2; ++n) board->InsertChip("MX29LV160BTC", sim::MakeChipModel("MX29LV160BTC"), "", n);
    GangIdx = 2;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=16"}, {"r3=254", "r4=199"}, {"r3=253", "r4=199"}, {"r3=251", "r4=199"}}));
    Words(1);
    SetWord(0, 0x1234);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=52", "r3=254", "r4=223"}, {"r3=253", "r4=223"}, {"r3=251", "r4=223"},
                                       {"r3=0", "r4=147"}}));
    GangIdx = 0;
    for (int n = 0; n <= 2; ++n) {
        auto& chip = board->Sock(n).chip->Array();
        EXPECT_EQ(chip[0] | chip[1] << 8, 0x1234) << "socket " << n;
    }
}

}  // namespace
}  // namespace fennick::test
