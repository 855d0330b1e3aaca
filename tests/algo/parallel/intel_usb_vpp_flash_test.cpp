// Intel-command flash with a programming voltage on the USB models, against
// the simulated parts: the round trip of each kind, the failures the parts
// report, the refusals before any supply, and the register steps of the
// quick-pulse program, the erase verify and the block erase.
#include "algo/parallel/intel_usb_vpp_flash.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "algo/parallel/intel_usb_bench.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class IntelUsbVpp : public IntelUsbBench {
protected:
    void Fill() {
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, BytePattern(a));
    }
};

// Erase (the used part first), blank check, program, verify, read back: the
// part holds the buffer and the read gives it back; a stuck bit fails the
// verify at its address.
class IntelUsbVppRoundTrip : public IntelUsbVpp, public ::testing::WithParamInterface<const char*> {};

TEST_P(IntelUsbVppRoundTrip, ThePartTakesAndGivesBackTheBuffer) {
    Select(GetParam());
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Fill();
    SetBufByte(0x100, 0xFF);
    std::vector<std::uint8_t> input(CurDev.Size);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) input[a] = GetBufByte(a);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_EQ(Chip(), input);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; a += 0x777) ASSERT_EQ(GetBufByte(a), input[a]) << a;
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());

    faults->stuckBitAddr = 0x1234;
    faults->stuckBitMask = 0x01;
    SetBufByte(0x1234, 0xFE);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("1234")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, IntelUsbVppRoundTrip,
                         ::testing::Values("P28F010", "P28F256A", "P28F001BX-B", "P28F001BX-T", "E28F008SA-85"));

// The register steps of one entry, with the socket checked unpowered after.
class IntelUsbVppSteps : public IntelUsbVpp {
protected:
    Steps Traced(int code, StepView view) {
        Steps steps;
        {
            StepRecorder rec(*trace);
            Run(code);
            steps = StepsOf(*trace, view);
        }
        return steps;
    }
};

// Quick-pulse program: 40h, the byte, the pulse, C0h, a sampled read, per
// byte, one batch a pass; the erase first zeroes every byte of the range
// (also those the buffer holds as FFh), and its verify takes the first 16
// bytes apart from the 4096-byte blocks, with an erase pulse of two 20h
// writes between.
TEST_F(IntelUsbVppSteps, QuickPulseProgramAndEraseKeepTheirCycles) {
    Select("P28F256A");
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0xFF);
    SetBufByte(0x10, 0x12);
    ChipEnd = 0x7FF;
    StepView view;
    view.writes = {1, 4, 14};
    view.reads = {1};
    const Steps pgm = Traced(kCmdProgram, view);
    EXPECT_TRUE(HasRun(pgm, {"r14=2"}));
    EXPECT_TRUE(HasRun(pgm, {"r1=64", "r1=18", "r1=192", "r4=37", "r1?", "r4=39"})) << Join(pgm);
    EXPECT_EQ(CountRun(pgm, {"r1=64", "r1=18"}), 1) << "one byte, verified at the first pass";

    ChipEnd = 0xFF;
    std::fill(Chip().begin(), Chip().end(), 0xA5);
    view.writes = {1};
    view.reads = {};
    const Steps zeroing = Traced(kCmdErase, view);
    EXPECT_EQ(CountRun(zeroing, {"r1=64", "r1=0", "r1=192"}), 256);
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));

    // Without the pre-program (sub-algorithm 4): 16 verify reads, a pulse,
    // the 16 again, then the first 4096-byte block.
    SubAlgo = 4;
    std::fill(Chip().begin(), Chip().end(), 0xA5);
    const Steps era = Traced(kCmdErase, view);
    const Steps sixteen(16, "r1=160");
    Steps run = sixteen;
    run.insert(run.end(), {"r1=32", "r1=32"});
    run.insert(run.end(), sixteen.begin(), sixteen.end());
    run.insert(run.end(), 4096, "r1=160");
    EXPECT_TRUE(HasRun(era, run));
    EXPECT_EQ(CountRun(era, {"r1=64", "r1=0"}), 0) << "no pre-program";
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// The quick erase's pre-program (every byte to 0) that fails, here on a bit
// that stays 1, ends the erase with -1 before any erase pulse, so the chip
// is not reported erased; one that the user stops ends it with 3.
TEST_F(IntelUsbVppSteps, AFailedOrStoppedPreProgramEndsTheQuickErase) {
    Select("P28F256A");
    svIdCheck.Set(0);
    ChipEnd = 0xFF;
    std::fill(Chip().begin(), Chip().end(), 0xA5);
    faults->stuckBitAddr = 0x40;
    faults->stuckBitMask = 0x01;
    StepView view;
    view.writes = {1};
    int r = 0;
    Steps steps;
    {
        StepRecorder rec(*trace);
        r = Run(kCmdErase);
        steps = StepsOf(*trace, view);
    }
    EXPECT_EQ(r, -1) << ui.LogText();
    EXPECT_EQ(CountRun(steps, {"r1=32", "r1=32"}), 0) << "no erase pulse";
    EXPECT_EQ(Chip()[0x41], 0x00) << "zeroed, never erased";
    faults->stuckBitMask = 0;

    // Over the whole part, so that the pre-program shows its progress.
    ChipEnd = CurDev.Size - 1;
    std::fill(Chip().begin(), Chip().end(), 0xA5);
    {
        EscOnProgress esc;
        SetFrontend(&esc);
        StepRecorder rec(*trace);
        r = Run(kCmdErase);
        steps = StepsOf(*trace, view);
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    SetFrontend(&ui);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(CountRun(steps, {"r1=32", "r1=32"}), 0) << "no erase pulse";
    EXPECT_FALSE(board->AnySupplyOn());
}

// Algorithm 21's block erase: both high-voltage pins of the adapter (unless
// field 15 bit 1 keeps the second off), then per block of the table 20h/D0h
// at the block with the address registers of a byte-wide part doubled and
// the high address from the block's own start.
TEST_F(IntelUsbVppSteps, BlockEraseWalksTheTableWithTheAdaptersPins) {
    Select("E28F008SA-85");
    StepView view;
    view.writes = {1, 8, 9, 10};
    const Steps era = Traced(kCmdErase, view);
    EXPECT_EQ(CountStep(era, "r1=208"), 16) << Join(era);
    // Block 1 (10000h): the address registers first get 20000h, register 10
    // then 1 with the bits above the part's size set.
    EXPECT_TRUE(HasRun(era, {"r8=0", "r9=0", "r10=2", "r10=241", "r8=0", "r9=0", "r1=32", "r8=0", "r9=0", "r1=208"}))
        << Join(era);
    EXPECT_TRUE(HasRun(era, {"vpp15+"})) << Join(era);
    EXPECT_EQ(CountStep(era, "vpp14+"), 0) << "the second pin stays off with field 15 bit 1";
    EXPECT_TRUE(HasRunsInOrder(era, {{"vpp15+"}, {"vpp15-"}}));
}

// Refusals before any supply: a package without a scheme, a block row past
// the table; algorithm 2 has no erase past sub-algorithm 4 (0, nothing done).
TEST_F(IntelUsbVpp, UnknownSchemesAndRowsTouchNothing) {
    struct Case {
        const char* device;
        int subAlgo;
        std::uint32_t downNo;
        int cmd, result;
        const char* log;
    };
    const Case cases[] = {
        {"E28F008SA-85", 6, 300, kCmdRead, -1, "no socket scheme for a 40-pin package of logic 300"},
        {"E28F008SA-85", 11, 314, kCmdErase, -1, "no block table for sub-algorithm 11"},
        {"P28F010", 5, 6, kCmdErase, 0, "no erase for sub-algorithm 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        Select(c.device);
        svIdCheck.Set(0);
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        CurDevEntry.DownNo = c.downNo;
        trace->Clear();
        EXPECT_EQ(Run(c.cmd), c.result);
        EXPECT_FALSE(AnySupplySwitchedOn());
        EXPECT_TRUE(ui.LogHas(c.log)) << ui.LogText();
    }
}

// A block that never finishes its erase ends the erase with -1 at once (the
// later blocks do not hide it); a quick-pulse byte that never verifies fails
// the program after the pass budget.
TEST_F(IntelUsbVpp, AFailingBlockOrByteFails) {
    Select("E28F008SA-85");
    faults->chipNeverReady = true;
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_LT(std::count(ui.trace.begin(), ui.trace.end(), std::string("i = 01, Addr = 00010000")), 1)
        << "the walk stopped at the first block";
    faults->chipNeverReady = false;

    Select("P28F010");
    svEraseBeforePgm.Set(0);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0xFF);
    SetBufByte(0x40, 0x00);
    faults->stuckBitAddr = 0x40;
    faults->stuckBitMask = 0x80;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
}

// The SOP44 boot-block part word-wide: RP# stays below 12 V on adapter 80,
// so the boot block (words 0 to 1FFFh) refuses its erase. DQ7 reads ready
// all the same: the status register's erase-error bit ends the walk there
// with -1, before the blocks above. The top-boot part erases its other
// blocks first and fails at its boot block, the last of its walk. A word in
// the boot block does not take its program, while the parameter block above
// programs.
TEST_F(IntelUsbVpp, TheSop44PartsBootBlockStaysLocked) {
    Select("PA28F200BX-B(X16)");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("Block Erase Error!")) << ui.LogText();
    EXPECT_EQ(ChipWord(0x1FFF), 0x0000) << "the boot block kept its cells";
    EXPECT_EQ(ChipWord(0x2000), 0x0000) << "the walk went on past the boot block";

    Select("PA28F200BX-T(X16)");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_EQ(ChipWord(0x1DFFF), 0xFFFF) << "the blocks below the boot block erased";
    EXPECT_EQ(ChipWord(0x1E000), 0x0000) << "the boot block kept its cells";

    Select("PA28F200BX-B(X16)");
    svBlankBeforePgm.Set(0);
    svEraseBeforePgm.Set(0);
    std::fill(Chip().begin(), Chip().end(), 0xFF);
    Range(0x1FFF, 0x2000);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x1FFF), 0xFFFF);
    Range(0x2000, 0x2001);
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x2000), Pattern(0x2000));
}

// The same part byte-wide (the byte-wide configuration's SOP44 holds BYTE#
// low): byte address 4000h is the low byte of word 2000h and 4001h its high
// byte; the boot block (bytes 0 to 3FFFh) stays locked as word-wide.
TEST_F(IntelUsbVpp, TheSop44PartsInByteModeTakeEachByteAndKeepTheBootBlock) {
    Select("PA28F200BX-B");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x1FFF), 0x0000) << "the boot block kept its cells";

    std::fill(Chip().begin() + 0x4000, Chip().end(), 0xFF);  // the parameter blocks blank
    svEraseBeforePgm.Set(0);
    ChipStart = 0x4000;
    ChipEnd = 0x4001;
    BufStart = 0;
    BufEnd = 1;
    SetBufByte(0, 0x12);
    SetBufByte(1, 0x34);
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x2000), 0x3412);
    ChipStart = ChipEnd = 0x3FFF;
    BufEnd = 0;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x1FFF), 0x0000);
}

}  // namespace
}  // namespace fennick::test
