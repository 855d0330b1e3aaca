// Boot-block flash with protection bits on the USB models, against the
// simulated parts: the round trip of the TSOP48 part (its blocks locked at
// power-up and unlocked first) and of the SOP44 part whose boot block opens
// with 12 V on RESET#, the register steps of the unlock, the erase walk and
// the protection-bit routines, and the refusals before any supply.
#include "algo/parallel/intel_usb_boot_block_flash.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "algo/parallel/intel_usb_bench.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "options/with_programmer.h"

namespace fennick::test {
namespace {

class IntelUsbBoot : public IntelUsbBench {
protected:
    static int Routine(const char* name) {
        for (auto& [n, r] : IntelUsbBootBlockOptionRoutines())
            if (std::string_view(n) == name) return WithProgrammer(r);
        return 0;
    }
};

// Auto on a used part over a parameter/main block boundary (and the boot
// block of the SOP44 part): every block erased, the range programmed and
// verified, read back; a stuck bit fails the verify at its address.
class IntelUsbBootRoundTrip : public IntelUsbBoot,
                              public ::testing::WithParamInterface<std::pair<const char*, std::uint32_t>> {};

TEST_P(IntelUsbBootRoundTrip, EveryBlockErasesAndTheRangeGoesBack) {
    const auto [name, first] = GetParam();
    Select(name);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Range(first, first + 0x1FF);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    for (std::uint32_t w : {first, first + 0x100, first + 0x1FF}) EXPECT_EQ(ChipWord(w), Pattern(w)) << w;
    EXPECT_EQ(ChipWord(static_cast<std::uint32_t>(Chip().size() / 2 - 1)), 0xFFFF) << "the last block was erased";
    for (std::uint32_t w = 0; w < 0x200; ++w) Buffer16[w] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer16[0x1FF], Pattern(first + 0x1FF));
    Range(first, first + 0x1FF);
    faults->stuckBitAddr = first + 0x10;
    faults->stuckBitMask = 0x01;
    Buffer16[0x10] = 0xFFFE;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Parts, IntelUsbBootRoundTrip,
                         ::testing::Values(std::pair{"TE28F160C3B", 0x7F00u}, std::pair{"PA28F800B5-B", 0x0u}));

// The 44-pin part with field 15 = 2 gets the programming voltage on VPP
// (pin 3) and RESET# (pin 46) for program and erase; the erase walks the
// eleven blocks of row 8 with 20h/D0h at each start.
TEST_F(IntelUsbBoot, ResetHighVoltageAndTheEraseWalk) {
    Select("PA28F800B5-B");
    svIdCheck.Set(0);
    StepView view;
    view.writes = {1, 8, 9, 10};
    Steps steps;
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        steps = StepsOf(*trace, view);
    }
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vpp3+"}, {"vpp46+"}, {"r1=32", "r1=208"}, {"vpp46-"}, {"vpp3-"}}))
        << Join(steps);
    EXPECT_EQ(CountRun(steps, {"r1=32", "r1=208"}), 11);
    // Block 3 starts at 4 x 4096 words.
    EXPECT_TRUE(HasRun(steps, {"r8=0", "r9=64", "r10=0"})) << Join(steps);
}

// Field 15 = 1: 60h/D0h at every block of the row before the program (39
// blocks for row 4), then the words.
TEST_F(IntelUsbBoot, EveryBlockIsUnlockedBeforeTheProgram) {
    Select("TE28F160C3B");
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0, 0xF);
    StepView view;
    view.writes = {1};
    Steps steps;
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        steps = StepsOf(*trace, view);
    }
    EXPECT_EQ(CountRun(steps, {"r1=96", "r1=208"}), 39);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r1=96", "r1=208"}, {"r1=64"}}));
}

// The protection bits: the write clears them all (26h/D0h at C0h) and, in a
// second power cycle, sets the marked blocks (C6h/FEh at start + 3); the read
// asks 96h at each block. The simulated parts have no such bits: the steps
// are the check.
TEST_F(IntelUsbBoot, ProtectionBitRoutinesKeepTheirSteps) {
    Select("TE28F160C3B");
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[8] = 1;
    StepView view;
    view.writes = {1, 8, 9};
    Steps steps;
    {
        StepRecorder rec(*trace);
        Routine("PgmBlockLockM28W");
        steps = StepsOf(*trace, view);
    }
    EXPECT_TRUE(HasRun(steps, {"r8=192", "r9=0", "r1=38", "r1=208", "r1=112"})) << Join(steps);
    EXPECT_FALSE(board->AnySupplyOn());
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Routine("RdBlockLockM28W"), 1);
        steps = StepsOf(*trace, view);
    }
    EXPECT_EQ(CountStep(steps, "r1=150"), 39);
    EXPECT_FALSE(board->AnySupplyOn());
}

// A block whose erase fails (the worn-out second parameter block: DQ7 reads
// ready, the status has the erase-error bit) ends the erase there with -1,
// and the blocks after it keep their data. A protection clear that never
// finishes ends the dialog's write with -1 before any block is set.
TEST_F(IntelUsbBoot, AFailedBlockEraseOrClearEndsItsRoutine) {
    Select("TE28F160C3B");
    svIdCheck.Set(0);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    faults->failStatusBlock = 1;
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Block Erase Error!")) << ui.LogText();
    EXPECT_EQ(ChipWord(0), 0xFFFF) << "the block before it was erased";
    EXPECT_EQ(ChipWord(0x1000), 0x0000);
    EXPECT_EQ(ChipWord(0x2000), 0x0000) << "the walk stopped at the failing block";
    faults->failStatusBlock = -1;

    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    faults->chipNeverReady = true;
    StepView view;
    view.writes = {1};
    Steps steps;
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Routine("PgmBlockLockM28W"), -1);
        steps = StepsOf(*trace, view);
    }
    EXPECT_TRUE(HasRun(steps, {"r1=38", "r1=208"})) << Join(steps);
    EXPECT_FALSE(board->AnySupplyOn());
}

// Refusals before any supply: a block row past the table, a package the
// logic has no scheme for.
TEST_F(IntelUsbBoot, UnknownRowsAndPackagesTouchNothing) {
    Select("TE28F160C3B");
    svIdCheck.Set(0);
    trace->Clear();
    SubAlgo = 12;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("no block table for sub-algorithm 12")) << ui.LogText();
    SubAlgo = 4;
    CurDev.PinStyle = 238;
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("no socket scheme for a 32-pin package")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitchedOn());
}

}  // namespace
}  // namespace fennick::test
