// Block-erase flash with status polling on models 0 and 3: the 8 Mbit
// boot-block part in byte mode on its adapter end to end, the failure
// paths of the erase, and the steps of each record on the bus (the
// word-wide records against the FlashFile parts in byte mode).
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/bus_steps.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 13u + (a >> 10)) ^ 0x3C); }

class BootFlashLatch : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Use(const std::string& name, int model = 0) {
        const DeviceEntry* found = FindDeviceOn(name, model);
        ASSERT_NE(found, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*found, model)) << ui.LogText();
    }
    Steps Traced(int code, int expect) {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(code), expect) << ui.LogText();
        return StepsOf(*trace, view);
    }
    StepView view{{0, 1, 2, 3, 4, 5, 6, 8, 9}, {6}, true, {}, -1};
};

// Erase (every block of the boot-block layout, the boot block unlocked by
// 12 V on RP#), blank check, program, verify and read back, on both layouts;
// the identifier read takes the device code at its word address.
TEST_F(BootFlashLatch, AutoThenReadGiveBackTheInput) {
    for (const char* name : {"PA28F800B5-B", "PA28F800B5-T"}) {
        SCOPED_TRACE(name);
        Use(name);
        std::fill(Chip().begin(), Chip().end(), 0x00);
        ChipStart = 0xFFF00;  // the top block, the boot block of the -T part
        ChipEnd = 0xFFFFF;
        BufEnd = 0xFF;
        for (std::uint32_t a = 0; a < 0x100; ++a) SetBufByte(a, Pattern(a));
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        // The last block's line only: each block's line replaces the one before.
        EXPECT_TRUE(ui.LogHas(std::string(name).ends_with("B") ? " Block Address E0000h - FFFFFh Erase ok!  "
                                                                 : " Block Address FC000h - FFFFFh Erase ok!  "))
            << ui.LogText();
        EXPECT_FALSE(ui.LogHas(" Block Address 00000h")) << ui.LogText();
        for (std::size_t a = 0; a < Chip().size(); a += 0x1001) ASSERT_EQ(Chip()[a], 0xFF) << a;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < 0x100; ++a) ASSERT_EQ(Chip()[0xFFF00 + a], Pattern(a)) << a;
        for (std::uint32_t a = 0; a < 0x100; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < 0x100; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << a;
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_EQ(IdRd, 0x89);
        EXPECT_EQ(IdRd2, static_cast<int>(pg.DevId));
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// Without 12 V on RP# (SubAlgo1 bit 1) the boot block stays locked: its
// erase ends with the erase-error bit, which fails the erase with no
// "Erase ok!" line for it. A stuck bit is named by the verify at its byte.
TEST_F(BootFlashLatch, TheEraseErrorBitAndAStuckBitFail) {
    Use("PA28F800B5-B");
    SubAlgo1 = 2;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Erase ok!")) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0x00);

    Use("PA28F800B5-B");
    ChipEnd = BufEnd = 0x1FF;
    for (std::uint32_t a = 0; a <= 0x1FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(Pattern(a) & 0xFE));
    faults->stuckBitAddr = 0xAA;  // the word that holds byte 154h
    faults->stuckBitMask = 0x01;
    EXPECT_EQ(Run(kCmdAuto), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x154u);
}

// A SubAlgo past the block table (and not 99 or 100) is refused before any
// supply; SubAlgo 99 waits for each 64 KB block to be ready; a part that
// never gets ready times out (-1).
TEST_F(BootFlashLatch, SubAlgoChoicesOfTheErase) {
    Use("PA28F800B5-B");
    SubAlgo = 9;
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        EXPECT_EQ(CountStep(StepsOf(*trace, view), "vcc+"), 0);
    }
    // 99: one erase a 64 KB block, each waited for; on the -T part all of
    // them lie in main blocks.
    Use("PA28F800B5-T");
    SubAlgo = 99;
    std::fill(Chip().begin(), Chip().begin() + 0x10000, 0x00);
    EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Block Address 0000000h - 000FFFFh Erase ok!  ")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Block Address 00F0000h - 00FFFFFh Erase ok!  ")) << ui.LogText();
    EXPECT_EQ(Chip()[0x1234], 0xFF);
    // On the -B part the first one is the locked boot block (99 leaves RP#
    // alone): the erase-error bit fails it with no line.
    Use("PA28F800B5-B");
    SubAlgo = 99;
    ui.log.clear();
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Erase ok!  ")) << ui.LogText();

    Use("PA28F800B5-B");
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
}

// SubAlgo 100: the unlock (47h, D0h at FFh, 100 ms) before the erase of
// all unlocked blocks (A7h, D0h) and its status polls, and before the
// program; a part left locked (the 64 KB walk sends no unlock) fails with
// its cells kept, and one that never gets ready times out after its polls.
TEST_F(BootFlashLatch, SubAlgo100UnlocksBeforeErasingAndProgramming) {
    Use("FLASH-BLK21-SUB100");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    const Steps erase = Traced(kCmdErase, 1);
    const Steps unlock = {"r4=221", "r6=71", "r0=255", "r6=208", "r0=0"};
    EXPECT_TRUE(HasRunsInOrder(erase, {{"vpp5+"}, unlock, {"r6=167", "r6=208", "r3=254", "r4=223", "r6?", "r4=221"}, {"vpp5-"}}))
        << ::testing::PrintToString(erase);
    EXPECT_EQ(Chip()[0x1234], 0xFF);
    EXPECT_EQ(Chip()[0x1FFFFF], 0xFF);

    svBlankBeforePgm.Set(0);
    ChipStart = 0x30000;
    ChipEnd = 0x30000;
    BufEnd = 0;
    SetBufByte(0, 0x5A);
    const Steps program = Traced(kCmdProgram, 1);
    EXPECT_TRUE(HasRunsInOrder(program, {unlock, {"r6=16", "r6=90"}})) << ::testing::PrintToString(program);
    EXPECT_EQ(Chip()[0x30000], 0x5A);

    SubAlgo = 99;
    std::fill(Chip().begin(), Chip().begin() + 0x10000, 0x00);
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1234], 0x00);

    SubAlgo = 100;
    faults->chipNeverReady = true;
    const Steps stuck = Traced(kCmdErase, -1);
    EXPECT_EQ(CountRun(stuck, {"r3=254", "r4=223", "r6?", "r4=221"}), 300);
}

// Record 25 with SubAlgo 1 erases the part of two dies by halves: A7h D0h
// with register 2 at 00h, then at 10h, each waited for. Each die erases
// only its own blocks: the one-half walk of SubAlgo 0, whose high-address
// flag picks the second die, leaves the first die's cells.
TEST_F(BootFlashLatch, TheTwoDiePartErasesByHalves) {
    Use("FLASH-FF25-2DIE");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    const Steps s = Traced(kCmdErase, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {{"r2=0", "r6=167", "r6=208", "r6=112"}, {"r2=16", "r6=167", "r6=208", "r6=112"}}))
        << ::testing::PrintToString(s);
    EXPECT_EQ(Chip()[0x1234], 0xFF);
    EXPECT_EQ(Chip()[0x301234], 0xFF);

    SubAlgo = 0;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1234], 0x00);
    EXPECT_EQ(Chip()[0x301234], 0xFF);
}

// A confirmed break during an erase's polls gives 3 at once on each
// record's erase walk: the table row, the erase of all unlocked blocks,
// record 25's halves and record 54's blocks; the word records' end routine
// switches the socket off (the others leave VCC to the sequencer).
TEST_F(BootFlashLatch, AConfirmedBreakEndsTheEraseWith3) {
    for (const char* name : {"PA28F800B5-B", "FLASH-BLK21-SUB100", "FLASH-FF25-2DIE", "28F016SV"}) {
        SCOPED_TRACE(name);
        Use(name);
        ClearLinkFailure();
        ui.answers.assign(64, true);
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        AbortReq = 1;
        EXPECT_EQ(CurAlgoOps.Erase(), 3) << ui.LogText();
        AbortReq = 0;
        if (CurDev.Algo == 25 || CurDev.Algo == 54) {
            EXPECT_FALSE(board->AnySupplyOn());
        }
    }
}

// Records 21 and 36: set-up (147, register 8 := 4, VCC, 211, mode 2), the
// supply and RP# pins, 221 and per byte 10h, the byte and the status read
// (223, register 6, 221); the end (147, sockets off, VCC off).
TEST_F(BootFlashLatch, TheByteProgramSteps) {
    Use("PA28F800B5-B");
    svBlankBeforePgm.Set(0);
    ChipStart = 0x10;
    ChipEnd = 0x11;
    BufEnd = 1;
    SetBufByte(0, 0x5A);
    SetBufByte(1, 0xFF);
    const Steps s = Traced(kCmdProgram, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {
                                      {"gnd+", "r0=0", "r1=0", "r2=0", "r3=255", "r4=147", "r8=4", "vcc+", "r4=211", "r5=2"},
                                      {"vpp3+", "vpp46+", "r3=0", "r4=221", "r1=0", "r2=0"},
                                      {"r0=16", "r6=16", "r6=90", "r4=223", "r6?", "r4=221"},
                                      {"vpp3-", "vpp46-", "r0=0", "r1=0", "r2=0", "r3=255", "r4=147", "vcc-", "gnd-"},
                                  }))
        << ::testing::PrintToString(s);
    EXPECT_EQ(CountStep(s, "r6=16"), 1) << "the blank byte is not sent";
}

// The identifier read of a maker-INTEL part outside the PA28F800 kind takes
// the device code at address 1 (nothing is kept from an earlier device);
// the PA28F800 kind at its word address 2 with 8800h added.
TEST_F(BootFlashLatch, TheDeviceCodeIsReadAtItsAddress) {
    for (const char* name : {"28F800B5-B", "PA28F800B5-B"}) {
        SCOPED_TRACE(name);
        Use("PA28F800B5-B");
        CurDevName = name;
        IdRd2 = 0x1234;
        StepRecorder rec(*trace);
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        const bool pa = std::string(name).starts_with("PA");
        EXPECT_TRUE(HasRunsInOrder(StepsOf(*trace, view), {{"r6=144", "r0=0", "r4=223", "r6?", "r4=221"},
                                                           {pa ? "r0=2" : "r0=1", "r4=223", "r6?", "r4=221"}}));
        if (pa) {
            EXPECT_EQ(IdRd2, 0x889D) << std::hex << IdRd2;
        } else {
            EXPECT_LE(IdRd2, 0xFF) << "the byte read, not the earlier value";
        }
    }
}

// Record 25: words as two bytes after FBh and the address, the status read
// under 15; the erase's A7h D0h and 70h polls, which erase the whole part.
// Record 54: E8h, the count, the page under mode 15 and D0h, from the
// range's first word. Each reads its programmed words back.
TEST_F(BootFlashLatch, TheWordRecordsSteps) {
    Use("28F016SA");
    svBlankBeforePgm.Set(0);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Steps s = Traced(kCmdErase, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {{"vpp5+", "r3=0", "r2=16", "r6=167", "r6=208"}, {"r6=112", "r4=15", "r6?", "r4=13"}}))
        << ::testing::PrintToString(s);
    EXPECT_EQ(std::count(Chip().begin(), Chip().end(), 0xFF), static_cast<std::ptrdiff_t>(Chip().size()));
    ChipEnd = 0;
    BufEnd = 1;
    SetBufByte(0, 0x34);
    SetBufByte(1, 0x12);
    s = Traced(kCmdProgram, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {
                                      {"r0=0", "r1=0", "r2=16", "r3=255", "r4=10", "r5=4", "vcc+", "r4=11"},
                                      {"vpp5+", "r4=13", "r5=6", "r3=0", "r1=0", "r2=16"},
                                      {"r6=251", "r0=0", "r6=52", "r6=18", "r4=15", "r6?"},
                                      {"r4=13", "vpp5-", "r4=10", "r3=255", "vcc-", "gnd-"},
                                  }))
        << ::testing::PrintToString(s);
    EXPECT_EQ(Chip()[0], 0x34);
    EXPECT_EQ(Chip()[1], 0x12);
    // A word whose status never shows ready fails after ten reads.
    faults->chipNeverReady = true;
    s = Traced(kCmdProgram, -1);
    EXPECT_EQ(CountStep(s, "r6?"), 10);
    faults->chipNeverReady = false;
    // The programmed word read back: mode entry, its address, two bytes of
    // the data register, power-down.
    SetBufByte(0, 0);
    SetBufByte(1, 0);
    s = Traced(kCmdRead, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {{"vcc+", "r4=11"},
                                   {"r5=7", "r3=0", "r0=0", "r1=0", "r2=16", "r6?", "r6?"},
                                   {"r4=10", "r3=255", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(s);
    EXPECT_EQ(GetBufByte(0), 0x34);
    EXPECT_EQ(GetBufByte(1), 0x12);
    // A read counts from the range's first word, past the start of a bank.
    Chip()[2 * 0x124] = 0x5A;
    ChipStart = 0x123;
    ChipEnd = 0x124;
    BufEnd = 3;
    s = Traced(kCmdRead, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {{"r5=7", "r3=0", "r0=35", "r1=1", "r2=16", "r6?", "r6?", "r6?", "r6?"}}))
        << ::testing::PrintToString(s);
    EXPECT_EQ(GetBufByte(2), 0x5A);

    // The page write starts at the range's first word, which register 0
    // gives; the stream of mode 15 carries the counter on to the next page.
    Use("28F016SV");
    svBlankBeforePgm.Set(0);
    pg.Page = 2;
    ChipStart = 0x42;
    ChipEnd = 0x45;
    BufEnd = 7;
    for (int i = 0; i < 8; ++i) SetBufByte(static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(0x21 + i));
    s = Traced(kCmdProgram, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {
                                      {"vpp5+", "r4=13", "r5=6", "r3=0", "r0=66", "r1=0", "r2=0"},
                                      {"r6=232", "r4=15", "r6?"},
                                      {"r4=13", "r6=3", "r5=15", "r6=33", "r6=34", "r6=35", "r6=36", "r5=6", "r6=208"},
                                      {"r6=232", "r4=15", "r6?"},
                                      {"r4=13", "r6=3", "r5=15", "r6=37", "r6=38", "r6=39", "r6=40", "r5=6", "r6=208"},
                                  }))
        << ::testing::PrintToString(s);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Chip()[2 * 0x42 + i], 0x21 + i) << i;
    EXPECT_EQ(Chip()[2 * 0x41 + 1], 0xFF);
    EXPECT_EQ(Chip()[2 * 0x46], 0xFF);
    for (int i = 0; i < 8; ++i) SetBufByte(static_cast<std::uint32_t>(i), 0);
    s = Traced(kCmdRead, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {{"vcc+", "r4=11"},
                                   {"r5=7", "r3=0", "r0=66", "r1=0", "r2=0", "r6?", "r6?", "r6?", "r6?"},
                                   {"r4=10", "r3=255", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(s);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(static_cast<std::uint32_t>(i)), 0x21 + i) << i;
    pg.Page = 0;
    EXPECT_EQ(Run(kCmdProgram), -1) << "a page of no words";
}

}  // namespace
}  // namespace fennick::test
