// The byte-wide JEDEC flash with 12 V protection on A9 of the parallel-port
// models: each record through the sequencer against the JEDEC NOR model
// behind the latch-bus logic, their own register steps, the A9 protection,
// and the page-mode flows by their steps.
#include <gmock/gmock.h>

#include <span>
#include <utility>
#include <vector>

#include "algo/parallel/jedec_latch_a9_flash.h"
#include "algo/parallel/latch_flash_bench.h"
#include "buffer/device_buffer.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 29 + (a >> 9)) ^ 0xA5); }

class A9Flash : public LatchFlashBench {
protected:
    void Bytes(std::uint32_t n) {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = n - 1;
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, Pattern(a));
    }
    void RoundTrip(std::uint32_t n) {
        Bytes(n);
        SetBufByte(0x10, 0xFF);
        Chip()[0x300] = 0x12;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x300], 0xFF);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < n; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << std::hex << a;
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        std::vector<std::uint8_t> input(n);
        for (std::uint32_t a = 0; a < n; ++a) input[a] = GetBufByte(a), SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < n; ++a) ASSERT_EQ(GetBufByte(a), input[a]) << std::hex << a;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
};

// Algorithm 20 (command-cycle mode), 22 (unlock bypass at AAAh/555h) on a
// word-wide part in byte mode, 27 on the 32-pin DIP, 23 and 24 a page at a
// time on the page-mode part (erased by A7h/D0h), past a 64 KB bank.
TEST_F(A9Flash, EachRecordRoundTripsThroughTheSequencer) {
    struct Case {
        const char* name;
        int algo;
    };
    for (const Case c : {Case{"Am29F400BB(x8)", 20}, Case{"Am29F400BT(x8)", 22}, Case{"Am29F040", 27},
                         Case{"FLASH8-PAGE41-A9", 23}, Case{"FLASH8-PAGE41-ADT", 24}}) {
        SCOPED_TRACE(c.algo);
        Use(c.name, c.algo);
        RoundTrip(0x11000);
    }
    // A stuck bit fails the program at its address (no retries).
    Use("Am29F040", 27);
    Bytes(0x200);
    for (std::uint32_t a = 0; a < 0x200; ++a) SetBufByte(a, Pattern(a) & 0x7F);
    faults->stuckBitAddr = 0x1AB;
    faults->stuckBitMask = 0x80;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0x1ABu);
}

// Each record's own program and erase steps: 20 in the command-cycle mode,
// 22's bypass entry at AAAh/555h after its own power-up (no supplies, no
// address latches), 27's bypass entry with the second cycle at 2AAAh; the
// erase cycles of 20 at AAAAh/5555h and of 27 at 5555h/2AAAh, 16 bits only.
TEST_F(A9Flash, TheProgramAndEraseStepsOfEachRecord) {
    view.supplies = {1, 2};
    struct Case {
        const char* name;
        int algo;
        std::uint32_t flags;
        Steps entry, byte;
    };
    const Case cases[] = {
        {"Am29F400BB(x8)", 20, 0, {"L1=115", "L2=115", "gnd+", "r0=0", "r1=0", "r2=0"},
         {"r8=8", "r3=0", "r4=221", "r1=0", "r2=0", "r0=0", "r4=221", "r6=170", "r6=85", "r6=160", "r6=90", "r4=223",
          "r6?"}},
        {"Am29F400BT(x8)", 22, 0, {"L1=10", "L2=10", "gnd+", "r3=255", "r4=147"},
         {"r3=0", "r4=221", "r0=170", "r1=10", "r6=170", "r0=85", "r1=5", "r6=85", "r0=170", "r1=10", "r6=32", "r1=0",
          "r2=0", "r0=0", "r4=221", "r6=160", "r6=90", "r4=223", "r6?"}},
        {"Am29F040", 27, 0x100, {"L1=120", "L2=120", "gnd+", "r0=0", "r1=0", "r2=0"},
         {"r3=0", "r4=221", "r0=85", "r1=5", "r6=170", "r0=170", "r1=42", "r6=85", "r0=85", "r1=5", "r6=32", "r1=0",
          "r2=0", "r0=0", "r4=221", "r6=160", "r6=90", "r4=223", "r6?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algo);
        Use(c.name, c.algo);
        CurDev.DevFlags = c.flags;
        Bytes(1);
        SetBufByte(0, 0x5A);
        ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
        EXPECT_TRUE(HasRunsInOrder(steps, {c.entry, c.byte, {"r4=147", "r3=255", "vcc-", "gnd-"}})) << Join(steps);
        EXPECT_EQ(Chip()[0], 0x5A);
    }
    Use("Am29F400BB(x8)", 20);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1);
    EXPECT_TRUE(HasRun(steps, {"r3=0", "r4=221", "r0=170", "r1=170", "r6=170", "r0=85", "r1=85", "r6=85", "r0=170",
                               "r1=170", "r6=128"}))
        << Join(steps);
    Use("Am29F040", 27);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1);
    EXPECT_TRUE(HasRun(steps, {"r3=0", "r4=221", "r0=85", "r1=85", "r6=170", "r0=170", "r1=42", "r6=85"}))
        << Join(steps);
}

// The erase limits (1,300 steps for 20, 900 for 27) give -1, a confirmed
// break 3; the socket is unpowered after each (Traced checks it).
TEST_F(A9Flash, TheEraseFailurePaths) {
    for (const auto& [name, algo, limit] : {std::tuple{"Am29F400BB(x8)", 20, 1300}, std::tuple{"Am29F040", 27, 900}}) {
        SCOPED_TRACE(algo);
        Use(name, algo);
        faults->chipNeverReady = true;
        EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
        EXPECT_EQ(CountStep(steps, "r4=223"), limit);
        faults->chipNeverReady = false;
        EXPECT_EQ(Traced([] {
                      AbortReq = 1;
                      return CurAlgoOps.Erase();
                  }),
                  3);
    }
}

// The page-mode record of the adapter family (24) on a part that never gets
// ready: the first page ends the program with -1 after its 150 polls, the
// erase with -1 after its 100 steps, a confirmed break the erase with 3.
TEST_F(A9Flash, ThePageRecordsLimits) {
    Use("FLASH8-PAGE41-ADT", 24);
    Bytes(0x200);
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    // The second page would poll 150 times more.
    EXPECT_EQ(CountStep(steps, "r4=223"), 150) << Join(steps);
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(CountStep(steps, "r4=223"), 100);
    EXPECT_EQ(Traced([] {
                  AbortReq = 1;
                  return CurAlgoOps.Erase();
              }),
              3);
}

// Algorithm 20's protection: protect all, unprotect with 12 V on OE# at 84h,
// protect the flagged sectors; the status read gives them back, and a
// protected sector survives the chip erase. SubAlgo1 1 works at 10.5 V,
// below this part's VID: its steps (CE# at high voltage with OE#, the pulse
// address 12084h) are pinned instead.
TEST_F(A9Flash, TheA9ProtectionLeavesTheFlaggedSectors) {
    Use("Am29F400BB(x8)", 20);
    const auto sectors = latch::SectorProtTbl(SubAlgo);
    ASSERT_EQ(sectors.size(), 12u);
    std::vector<std::uint8_t> flags(11, 0);
    flags[0] = flags[5] = 1;
    ASSERT_EQ(Traced([&] { return PgmSectorProt_20(flags, 11, sectors); }), 1) << ui.LogText();
    std::vector<std::uint8_t> read(11, 9);
    ASSERT_EQ(Traced([&] { return RdSectorProt_20(read, 11, sectors); }), 1);
    EXPECT_EQ(read, flags);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r4=211", "r3=254", "vpp7+", "r0=4", "r1=0", "r2=0", "r4=223", "r6?"},
                                       {"vpp7-", "r4=147"}}))
        << Join(steps);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    Chip()[0] = 0x00;
    ASSERT_EQ(Run(kCmdErase), 1);
    EXPECT_EQ(Chip()[0], 0x00);
    EXPECT_EQ(Chip()[0x4000], 0xFF);

    Use("Am29F400BB(x8)", 20);
    SubAlgo1 = 1;
    view.supplies = {1, 2};
    EXPECT_EQ(Traced([&] { return PgmSectorProt_20(flags, 11, sectors); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=105", "L2=105"}, {"vpp7-"}}));
}

// The adapter family's protection by its steps (the 32-pin DIP part's A9 is
// not on the adapter's pin 35 here, so no sector reads protected): 12 V on
// A9, the bank of each sector, 25 pulses with OE# at 12 V, each read under
// the pulse-read value; the first failing phase ends the write.
TEST_F(A9Flash, TheAdapterProtectSteps) {
    Use("Am29F040", 27);
    std::vector<std::uint8_t> flags(8, 0);
    const auto sectors = latch::SectorProtTbl(SubAlgo);
    const Steps pulse = {"r4=211", "vpp24+", "r4=83", "r4=211", "vpp24-", "r4=195", "r6?"};
    EXPECT_EQ(Traced([&] { return PgmSectorProt_27(flags, 8, sectors); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r4=211", "r0=2", "vpp35+", "r3=0", "r2=0"}, pulse,
                                       {"vpp35-", "r4=147", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);
    EXPECT_EQ(CountRun(steps, pulse), 25);
    // A SubAlgo1 without an unprotect procedure is refused untouched.
    SubAlgo1 = 4;
    EXPECT_EQ(Traced([&] { return PgmSectorProt_27(flags, 8, sectors); }), 0);
    EXPECT_TRUE(steps.empty()) << Join(steps);
    // Procedure 1 needs CE# at 12 V, which adapter 81 has for 40-pin packages only.
    SubAlgo1 = 1;
    CurDev.AdtNo = 81;
    EXPECT_EQ(Traced([&] { return PgmSectorProt_27(flags, 8, sectors); }), -1);
    EXPECT_TRUE(steps.empty()) << Join(steps);
    EXPECT_TRUE(ui.LogHas("adapter 81 has no CE# line")) << ui.LogText();
}

// The adapter family's four unprotect procedures by their steps (no chip
// model follows them: the part's A9 is not on the adapter's pin 35). Each
// sector's bank reads 01h at +2, so protect-all passes, and 00h at +62h and
// +42h, where procedures 0 and 3 verify: one pulse, every sector verified,
// then the flagged sector protected again. Procedures 1 and 2 verify at +2,
// which keeps reading 01h: each runs to its pass limit and fails. Every run
// ends unpowered (Traced checks it).
TEST_F(A9Flash, TheUnprotectProceduresOfTheAdapterFamily) {
    struct Case {
        int sub1, result;
        Steps before, pass, after;
        int passes;
    };
    const Steps last = {"r0=66", "r1=0", "r2=7", "r4=195", "r6?", "r3=255", "vpp35-"};
    const Case cases[] = {
        {0, 1, {"vpp35-"},
         {"r0=96", "vpp24+", "vpp9+", "r3=0", "r3=255", "vpp9-", "vpp24-", "r4=195", "vpp35+",
          "r3=0", "r0=98"},
         {"r2=7", "r4=195", "r6?", "vpp35-"}, 1},
        {1, -1, {"vpp35-", "vpp35+", "r3=0", "r0=2"},
         {"vpp6+", "vpp24+", "r4=83", "r4=211", "vpp24-", "vpp6-", "r4=195", "r2=0", "r4=195", "r6?"},
         {"vpp35-"}, 1000},
        {2, -1, {"vpp35-", "r3=0", "r4=221", "vpp1+", "r6=96"},
         {"r0=66", "r1=0", "r6=96", "r0=2", "r1=0", "r6=64", "r4=223", "r6?", "r4=221"},
         {"r0=0", "r1=0", "r6=240", "r3=255", "vpp1-"}, 100},
        {3, 1, {"vpp35-", "vpp35+", "r3=0"},
         {"r0=66", "r1=0", "r2=0", "vpp24+", "r4=83", "r4=211", "vpp24-", "r4=195"}, last, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub1);
        Use("Am29F040", 27);
        SubAlgo1 = static_cast<std::uint8_t>(c.sub1);
        const auto sectors = latch::SectorProtTbl(SubAlgo);
        ASSERT_EQ(sectors.size(), 9u);  // eight banks and the end
        for (const std::uint32_t s : std::span(sectors).first(8)) {
            Chip()[(s << 12) + 0x02] = 0x01;
            Chip()[(s << 12) + 0x42] = 0x00;
            Chip()[(s << 12) + 0x62] = 0x00;
        }
        std::vector<std::uint8_t> flags(8, 0);
        flags[3] = 1;
        EXPECT_EQ(Traced([&] { return PgmSectorProt_27(flags, 8, sectors); }), c.result);
        const Steps reprotect = {"r0=2", "vpp35+", "r3=0", "r2=3", "r4=211", "vpp24+", "r4=83"};
        const Steps down = {"r4=147", "r3=255", "vcc-", "gnd-"};
        if (c.result == 1)
            EXPECT_TRUE(HasRunsInOrder(steps, {c.before, c.pass, c.after, reprotect, down})) << Join(steps);
        else
            EXPECT_TRUE(HasRunsInOrder(steps, {c.before, c.pass, c.after, down})) << Join(steps);
        EXPECT_EQ(CountRun(steps, c.pass), c.passes);
    }
}

// The page-mode flows (23 and 24) by their steps: 41h, each byte at its
// offset in the 256-byte block, then 1 ms polls; 23 waits for bit 7 set
// with bit 4 clear, 24 for bit 7 alone; a page size of 0 is refused before
// any supply.
TEST_F(A9Flash, ThePageModeSteps) {
    Use("Am29F400BB(x8)", 20);
    CurDev.Algo = 23;
    pg.Page = 4;
    Bytes(8);
    // No model answers 41h: the first page polls its 150 times and fails.
    EXPECT_EQ(Traced([] { return PgmFlash8_20(); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=0", "r4=221", "r1=0", "r2=0", "r4=221", "r6=65", "r0=0", "r6=165", "r0=1"},
                                       {"r0=3", "r6=242", "r4=223", "r6?", "r4=221"},
                                       {"r4=147", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r6?"), 150);
    EXPECT_EQ(CountStep(steps, "r8=8"), 0);
    pg.Page = 0;
    EXPECT_EQ(Traced([] { return PgmFlash8_20(); }), -1);
    EXPECT_TRUE(steps.empty()) << Join(steps);

    Use("Am29F040", 27);
    CurDev.Algo = 24;
    pg.Page = 4;
    Bytes(4);
    // The byte-programmed part in the socket reads blank: only the steps count.
    Traced([] { return PgmFlash8_24(); });
    EXPECT_TRUE(HasRun(steps, {"r4=221", "r6=65", "r0=0"})) << Join(steps);
    Traced([] { return EraFlash8_24(); });
    EXPECT_TRUE(HasRun(steps, {"r3=0", "r4=221", "r6=167", "r6=208"})) << Join(steps);
}

// A split buffer: each page takes every second buffer byte of its lane
// (odd bytes here), not the bytes that follow the page's start.
TEST_F(A9Flash, PagesTakeTheBytesOfTheSplitLane) {
    for (const auto& [name, algo] : {std::pair{"FLASH8-PAGE41-A9", 23}, std::pair{"FLASH8-PAGE41-ADT", 24}}) {
        SCOPED_TRACE(algo);
        Use(name, algo);
        constexpr std::uint32_t n = 0x200;
        ChipStart = BufStart = 0;
        ChipEnd = n - 1;
        BufEnd = 2 * n - 1;
        for (std::uint32_t a = 0; a < 2 * n; ++a) SetBufByte(a, Pattern(a));
        SplitMode = 2;
        const int r = Traced([] { return CurAlgoOps.Program(); });
        SplitMode = 0;
        ASSERT_EQ(r, 1) << ui.LogText();
        for (std::uint32_t a = 0; a < n; ++a) ASSERT_EQ(Chip()[a], Pattern(2 * a + 1)) << std::hex << a;
    }
}

// A range that starts inside a page leaves the part a short first page: it
// takes the next 41h and page as the rest of it and refuses the mix with
// bit 4 set. Algorithm 23 polls out its 150 reads and ends with -1; 24 waits
// for bit 7 alone and goes on, leaving the cells to the verify.
TEST_F(A9Flash, ThePageModeErrorBit) {
    for (const auto& [name, algo, result] :
         {std::tuple{"FLASH8-PAGE41-A9", 23, -1}, std::tuple{"FLASH8-PAGE41-ADT", 24, 1}}) {
        SCOPED_TRACE(algo);
        Use(name, algo);
        Bytes(0x200);
        ChipStart = 0x40;
        EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), result) << ui.LogText();
        EXPECT_GE(CountStep(steps, "r6?"), algo == 23 ? 151 : 2) << Join(steps);
        EXPECT_EQ(Chip()[0x40], 0xFF);
        EXPECT_EQ(Chip()[0x100], 0xFF);
    }
}

}  // namespace
}  // namespace fennick::test
