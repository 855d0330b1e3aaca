// Word-wide JEDEC flash with buffered page programming on the simulated
// parallel-port programmers: the record through the sequencer against the
// JEDEC NOR model with a write buffer, its own register steps and its
// sector-protection routines.
#include "algo/parallel/jedec_page_flash.h"

#include <gmock/gmock.h>

#include <vector>

#include "algo/parallel/latch_flash_bench.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x9E37u + (a >> 5)) ^ 0x5AA5u); }

class PageFlash : public LatchFlashBench {
protected:
    latch::SectorProtRoutine Routine(const std::string& name) {
        for (auto& [n, r] : JedecPageFlashProtRoutines())
            if (n == name) return r;
        return {};
    }
};

// Erase by sector, blank check, program by pages, verify, read back against
// the model's array; a range that starts inside a page.
TEST_F(PageFlash, TheRoundTrip) {
    Use("S29GL064N", 396);
    const std::uint32_t words = 0x10040;  // past a 64 K-word bank
    Words(words);
    for (std::uint32_t a = 0; a < words; ++a) SetWord(a, Pattern(a));
    for (std::uint32_t a = 0x20; a < 0x30; ++a) SetWord(a, 0xFFFF);  // one blank page
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < words; ++a) ASSERT_EQ(ChipWord(a), Word(a)) << std::hex << a;
    for (std::uint32_t a = 0; a < words; ++a) SetWord(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < words; ++a) ASSERT_EQ(Word(a), ChipWord(a)) << std::hex << a;
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The page commands of SubAlgo1 0 and 1 and their words; register 3 holds
// 128 during the work; an all-blank page is not sent; a page of 32 with the
// write buffer sends 31 as its count.
TEST_F(PageFlash, ThePageCommands) {
    Use("S29GL064N", 396);
    Words(32);
    for (std::uint32_t a = 0; a < 16; ++a) SetWord(a, static_cast<std::uint16_t>(0x1200 + a));
    for (std::uint32_t a = 16; a < 32; ++a) SetWord(a, 0xFFFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r4=211", "r3=128", "r4=221"},
                                       {"r4=221", "r0=85", "r1=5", "r6=170", "r0=170", "r1=2", "r6=85", "r0=0", "r1=0",
                                        "r6=37", "r0=0", "r1=0", "r6=15", "r0=0", "r7=18", "r6=0"},
                                       {"r0=15", "r7=18", "r6=15", "r7=0", "r0=15", "r1=0", "r6=41", "r4=223"},
                                       {"r3=255", "r4=147", "r3=255", "vcc-", "gnd-"}}));
    EXPECT_EQ(CountStep(steps, "r6=37"), 1) << "the blank page is not sent";
    EXPECT_EQ(FindRun(steps, {"r2=0", "r6=170"}), steps.size()) << "commands keep the bank";

    SubAlgo1 = 0;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRun(steps, {"r4=221", "r0=85", "r1=5", "r6=170", "r0=170", "r1=2", "r6=85", "r0=85", "r1=5",
                               "r6=230", "r1=0", "r0=0", "r7=18", "r6=0"}));

    SubAlgo1 = 1;
    pg.Page = 32;
    for (std::uint32_t a = 16; a < 32; ++a) SetWord(a, 0x3400);
    Traced([] { return CurAlgoOps.Program(); });
    EXPECT_TRUE(HasRun(steps, {"r6=37", "r0=0", "r1=0", "r6=31"}));

    SubAlgo1 = 2;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), 0);
    pg.Page = 0;
    SubAlgo1 = 1;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size());
}

// The sector erase walks the layout and stops at its end even when the
// range goes past it; a sector that never erases gives -1.
TEST_F(PageFlash, TheSectorEraseWalk) {
    Use("S29GL064N", 396);
    ChipStart = 0x3F0000;
    ChipEnd = 0x40FFFF;  // 64 K words past the part's end
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(CountStep(steps, "r6=48"), 2) << "the last two 32 K-word sectors";
    EXPECT_TRUE(HasRun(steps, {"r0=170", "r1=42", "r6=85", "r0=0", "r1=0", "r2=63", "r0=0", "r1=0", "r6=48"}));
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(CountStep(steps, "r6=48"), 1);
    EXPECT_EQ(CountStep(steps, "r4=223"), 50);
}

// Protect all, unprotect, protect the flagged under 12 V on RESET# (pin 12);
// the status routine reads them back and a protected sector refuses to
// program.
TEST_F(PageFlash, SectorProtection) {
    Use("S29GL064N", 396);
    const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
    const int count = static_cast<int>(sectors.size()) - 1;
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(count), 0);
    flags[3] = 1;
    view.supplies = {1, 2};
    ASSERT_EQ(Traced([&] { return Routine("PgmSectorProt_396")(flags, count, sectors); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=120", "L2=120", "r3=128", "r4=221", "vpp12+", "r6=96"},
                                       {"r0=0", "r1=0", "r2=0", "r0=2", "r1=0", "r6=96", "r0=2", "r1=0", "r6=64",
                                        "r4=223", "r6?", "r7?", "r4=221"},
                                       {"r6=240", "r3=255", "vpp12-"},
                                       {"r0=66", "r1=0", "r6=96"},
                                       {"L1=10", "L2=10", "r4=147", "r3=255", "vcc-", "gnd-"}}));
    std::vector<std::uint8_t> read(static_cast<std::size_t>(count), 9);
    ASSERT_EQ(Traced([&] { return Routine("RdSectorProt_396")(read, count, sectors); }), 1);
    EXPECT_EQ(read, flags);

    const std::uint32_t locked = sectors[3] << 12;
    Words(16);
    ChipStart = locked;
    ChipEnd = locked + 15;
    for (std::uint32_t a = 0; a < 16; ++a) SetWord(a, 0x0F0F);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, locked);
}

// A protection write that fails (at 5 V on RESET# the model's sectors do not
// unprotect) still takes RESET# and the supply channels down and powers the
// socket off.
TEST_F(PageFlash, AFailedProtectionWriteSwitchesEverythingOff) {
    Use("S29GL064N", 396);
    pg.Vpp = 500;
    const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
    const int count = static_cast<int>(sectors.size()) - 1;
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(count), 0);
    view.supplies = {1, 2};
    EXPECT_EQ(Traced([&] { return Routine("PgmSectorProt_396")(flags, count, sectors); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=50", "L2=50"},
                                       {"r6=240", "r3=255", "vpp12-"},
                                       {"L1=10", "L2=10", "r4=147", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);
}

}  // namespace
}  // namespace fennick::test
