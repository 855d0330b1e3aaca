// Factory-programmed flash on the USB models, against the simulated parts:
// the buffered factory mode round the small blocks from the range's start,
// the word mode's two passes, the unlock of every block first, and the
// refusal of a sub-algorithm without a layout.
#include "algo/parallel/intel_usb_efp_flash.h"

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

namespace fennick::test {
namespace {

using IntelUsbEfp = IntelUsbBench;

// Auto across the last small block into the first main block: every block
// unlocked, the blocks up to the range's end erased, both blocks programmed in buffers from ChipStart,
// verified and read back; a stuck bit fails the verify.
TEST_F(IntelUsbEfp, BufferedFactoryModeRoundTrip) {
    Select("JS28F640P30B85");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Range(0xFFC0, 0x1003F);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    for (std::uint32_t w : {0xFFC0u, 0xFFFFu, 0x10000u, 0x1003Fu}) EXPECT_EQ(ChipWord(w), Pattern(w)) << w;
    EXPECT_EQ(ChipWord(0x1FFFF), 0xFFFF) << "the block that holds the range's end was erased";
    EXPECT_EQ(ChipWord(0x20000), 0x0000) << "the erase stops past the range's end";
    for (std::uint32_t w = 0; w < 0x80; ++w) Buffer16[w] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer16[0x7F], Pattern(0x1003F));
    Range(0xFFC0, 0x1003F);
    faults->stuckBitAddr = 0x10010;
    faults->stuckBitMask = 0x01;
    Buffer16[0x50] = 0xFFFE;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// A range that ends inside a block and inside a buffer: the last words
// still reach the part, and the mode ends with a write past the block, not
// at the range's end (which the part would take as one more word).
TEST_F(IntelUsbEfp, ARangeEndingInsideABlockProgramsItsLastWords) {
    Select("JS28F640P30B85");
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0x10000, 0x1002F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t w : {0x10000u, 0x1001Fu, 0x10020u, 0x1002Fu}) EXPECT_EQ(ChipWord(w), Pattern(w)) << w;
    EXPECT_EQ(ChipWord(0x10030), 0xFFFF);
    Range(0x10000, 0x1002F);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The word mode (sub-algorithm below 10) on a W30-kind part: 30h/D0h at the
// block, each word with a wait, a write past the block, the same words again
// for the verify pass, a second write past the block.
TEST_F(IntelUsbEfp, WordModeKeepsItsTwoPasses) {
    const DeviceEntry* bus = FindDevice("28F320W30B");
    ASSERT_NE(bus, nullptr);
    DeviceEntry dev = *bus;
    dev.Models = 0x07;
    dev.NeedsBusEngine = 0;
    dev.DownNo = 263;
    SelectEntry(dev);
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0x1000, 0x1003);
    StepView view;
    view.writes = {1, 2, 8, 13};
    Steps steps;
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        steps = StepsOf(*trace, view);
    }
    EXPECT_EQ(CountRun(steps, {"r2=0", "r1=96", "r8=0", "r2=0", "r1=208", "r13=196"}), 71) << "every block unlocked";
    Steps pass;
    for (std::uint32_t w = 0x1000; w <= 0x1003; ++w) {
        pass.push_back("r8=" + std::to_string(w & 0xFF));
        pass.push_back("r2=" + std::to_string(Pattern(w) >> 8));
        pass.push_back("r1=" + std::to_string(Pattern(w) & 0xFF));
        pass.push_back("r13=208");
    }
    Steps run{"r1=48", "r8=0", "r1=208", "r13=200", "r13=208"};
    run.insert(run.end(), pass.begin(), pass.end());
    // The writes past the block go to the next block's start (2000h).
    run.insert(run.end(), {"r8=0", "r2=255", "r1=255", "r13=208", "r8=0"});
    run.insert(run.end(), pass.begin(), pass.end());
    run.insert(run.end(), {"r8=0", "r2=255", "r1=255", "r13=196"});
    EXPECT_TRUE(HasRun(steps, run)) << Join(steps);
    for (std::uint32_t w = 0x1000; w <= 0x1003; ++w) EXPECT_EQ(ChipWord(w), Pattern(w)) << w;
}

TEST_F(IntelUsbEfp, ASubAlgorithmWithoutALayoutTouchesNothing) {
    Select("JS28F640P30B85");
    svIdCheck.Set(0);
    SubAlgo = 6;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Wrong Setting!!!")) << ui.LogText();
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1);
}

// The part past the address registers (sub-algorithm 103) sets the high
// address latch once for each two-cycle command: 60h/D0h of the unlock and
// 20h/D0h of the erase follow each other with no latch between.
TEST_F(IntelUsbEfp, TheHighAddressPartLatchesOncePerCommand) {
    Select("JS28F640P30B85");
    svIdCheck.Set(0);
    SubAlgo = 103;
    StepView view;
    view.writes = {1, 14};
    Steps steps;
    {
        StepRecorder rec(*trace);
        Run(kCmdErase);
        steps = StepsOf(*trace, view);
    }
    const std::string latch = "r14=" + std::to_string(SchNo | 0x40), free = "r14=" + std::to_string(SchNo);
    EXPECT_TRUE(HasRun(steps, {latch, free, "r1=96", "r1=208"})) << Join(steps);
    EXPECT_TRUE(HasRun(steps, {latch, free, "r1=32", "r1=208"})) << Join(steps);
    EXPECT_EQ(FindRun(steps, {"r1=96", latch}), steps.size()) << Join(steps);
}

}  // namespace
}  // namespace fennick::test
