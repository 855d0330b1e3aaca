// The 72-pin word-wide Intel-command flash on the USB register logic: the
// round trip against the Intel flash model, the word loop's blank rule, the
// page program's register steps, the block walk of the erase and the
// refusals before any supply.
#include "algo/parallel/intel_72pin_usb.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/intel_usb_bench.h"
#include "engine/op_state.h"

namespace fennick::test {
namespace {

constexpr int kModel = 5;

class Intel72PinUsb : public IntelUsbBench {
protected:
    void SetUp() override {
        IntelUsbBench::SetUp();
        Select("FLASH-8M-72PIN", kModel);
    }
    Steps Traced(int cmd, int expected) {
        StepView view;
        view.writes = {1, 2, 8, 13};
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(cmd), expected) << ui.LogText();
        // From the power-up: the programmer's reset writes its registers before.
        const Steps all = StepsOf(*trace, view);
        return Steps(std::find(all.begin(), all.end(), "vcc+"), all.end());
    }
};

// Auto on a used part over a range past the parameter blocks: the blocks up
// to the range's end erased, the words programmed and verified, the read
// gives them back, and a stuck bit fails the verify at its address.
TEST_F(Intel72PinUsb, RoundTrip) {
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Range(0x7F00, 0x80FF);
    Buffer16[2] = 0xFFFF;
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    for (std::uint32_t w : {0x7F00u, 0x7FFFu, 0x8000u, 0x80FFu}) EXPECT_EQ(ChipWord(w), Pattern(w)) << w;
    EXPECT_EQ(ChipWord(0x7F02), 0xFFFF);
    EXPECT_EQ(ChipWord(0), 0xFFFF) << "the first block was erased";
    EXPECT_EQ(ChipWord(0xFFFF), 0xFFFF) << "the block holding the range's end was erased";
    EXPECT_EQ(ChipWord(0x10000), 0x0000) << "a block past the range was left";
    std::fill(Buffer16, Buffer16 + 0x200, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer16[0], Pattern(0x7F00));
    EXPECT_EQ(Buffer16[0x1FF], Pattern(0x80FF));
    const std::uint16_t word = Pattern(0x8010);
    faults->stuckBitAddr = 0x8010;
    faults->stuckBitMask = static_cast<std::uint8_t>(~word & (word + 1) & 0xFF);
    ASSERT_NE(faults->stuckBitMask, 0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("8010")) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    EXPECT_FALSE(board->AnySupplyOn());
}

// Word mode: 40h and the word's two bytes, then the 10 ms wait; a blank word
// is sent only when one of the next Page - 1 words is not blank.
TEST_F(Intel72PinUsb, WordProgramSkipsBlankRuns) {
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    pg.Page = 4;
    Range(0x100, 0x10F);
    // Words 4-7 blank: only word 4 has three blank words after it; word 9,
    // blank before data, is sent.
    std::fill(Buffer16 + 4, Buffer16 + 8, 0xFFFF);
    Buffer16[9] = 0xFFFF;
    const Steps steps = Traced(kCmdProgram, 1);
    EXPECT_EQ(CountStep(steps, "r1=64"), 15) << Join(steps);
    EXPECT_FALSE(HasRun(steps, {"r8=4", "r8=4", "r1=64"})) << Join(steps);
    const std::uint32_t v = Pattern(0x100);
    EXPECT_TRUE(HasRun(steps, {"r8=0", "r1=64", "r2=" + std::to_string(v >> 8), "r1=" + std::to_string(v & 0xFF),
                               "r13=196"}))
        << Join(steps);
    EXPECT_EQ(ChipWord(0x100), Pattern(0x100));
    EXPECT_EQ(ChipWord(0x10F), Pattern(0x10F));
}

// Page mode (flag 400h): 41h at the page, then per word its low address
// byte, high and low byte, and one 10 ms wait for the page.
TEST_F(Intel72PinUsb, PageProgramKeepsItsRegisterSteps) {
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    CurDev.DevFlags |= 0x400;
    pg.Page = 4;
    Range(0x200, 0x207);
    const Steps steps = Traced(kCmdProgram, 1);
    EXPECT_EQ(CountStep(steps, "r1=65"), 2) << Join(steps);
    Steps page{"r1=65"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t v = Pattern(0x204 + i);
        page.insert(page.end(), {"r8=" + std::to_string(4 + i), "r2=" + std::to_string(v >> 8),
                                 "r1=" + std::to_string(v & 0xFF)});
    }
    page.push_back("r13=196");
    EXPECT_TRUE(HasRun(steps, page)) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r1=64"), 0);
}

// A block that does not finish fails the erase after its 40 polls; the
// blocks after it are left.
TEST_F(Intel72PinUsb, EraseStopsAtABlockThatFails) {
    svIdCheck.Set(0);
    faults->chipNeverReady = true;
    const Steps steps = Traced(kCmdErase, -1);
    EXPECT_EQ(CountStep(steps, "r1=32"), 1);
    EXPECT_EQ(CountStep(steps, "r13=194"), 40) << Join(steps);
    EXPECT_FALSE(board->AnySupplyOn());
}

// Another package, or a layout the record does not list, is refused before
// any supply.
TEST_F(Intel72PinUsb, RefusalsBeforeAnySupply) {
    struct Case {
        int pinStyle, subAlgo;
        const char* log;
    };
    for (const Case& c : {Case{231, 0, "Wrong Setting"}, Case{203, 4, "no block layout for sub-algorithm 4"}}) {
        SCOPED_TRACE(c.log);
        CurDev.PinStyle = static_cast<std::int16_t>(c.pinStyle);
        SubAlgo = c.subAlgo;
        for (int cmd : {kCmdRead, kCmdProgram, kCmdErase}) {
            trace->Clear();
            EXPECT_EQ(Run(cmd), -1);
            EXPECT_FALSE(AnySupplySwitchedOn());
        }
        EXPECT_TRUE(ui.LogHas(c.log)) << ui.LogText();
    }
}

}  // namespace
}  // namespace fennick::test
