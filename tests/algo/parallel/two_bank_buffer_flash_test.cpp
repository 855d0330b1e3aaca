// Two-bank buffered-command flash on the USB register logic, against the
// simulated part: the round trip across the bank boundary and from inside
// the second bank, the unlock of both banks and the register steps of a
// write buffer, the erase bank by bank, and the refusal before any supply.
#include "algo/parallel/two_bank_buffer_flash.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/intel_usb_bench.h"
#include "engine/op_state.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kBank1 = 0x400000;  // the first word of bank 1
constexpr int kModel = 5;

class TwoBankFlash : public IntelUsbBench {
protected:
    void SetUp() override {
        IntelUsbBench::SetUp();
        Select("2xLH28F640BF", kModel);
    }
    Steps Traced(int cmd, int expected) {
        StepView view;
        view.writes = {1, 3, 5, 13};
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(cmd), expected) << ui.LogText();
        return StepsOf(*trace, view);
    }
};

// Auto on a used part over a range across the bank boundary: both banks
// erased to their last block, each word in its own bank, the read gives the
// words back, and a stuck bit in bank 1 fails the verify at its address.
TEST_F(TwoBankFlash, RoundTripAcrossTheBanks) {
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Range(kBank1 - 0x20, kBank1 + 0x2F);
    Buffer16[5] = 0xFFFF;
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    for (std::uint32_t w : {kBank1 - 0x20, kBank1 - 1, kBank1, kBank1 + 0x2F}) EXPECT_EQ(ChipWord(w), Pattern(w)) << w;
    EXPECT_EQ(ChipWord(kBank1 - 0x1B), 0xFFFF);
    EXPECT_EQ(ChipWord(0), 0xFFFF) << "bank 0 was erased";
    EXPECT_EQ(ChipWord(2 * kBank1 - 1), 0xFFFF) << "bank 1 was erased to its last block";
    EXPECT_TRUE(ui.LogHas(" Bank #0") && ui.LogHas(" Bank #1")) << ui.LogText();
    std::fill(Buffer16, Buffer16 + 0x50, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer16[0], Pattern(kBank1 - 0x20));
    EXPECT_EQ(Buffer16[0x4F], Pattern(kBank1 + 0x2F));
    const std::uint16_t word = Pattern(kBank1 + 0x10);
    faults->stuckBitAddr = kBank1 + 0x10;
    faults->stuckBitMask = static_cast<std::uint8_t>(~word & (word + 1) & 0xFF);
    ASSERT_NE(faults->stuckBitMask, 0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("400010")) << ui.LogText();
    faults->stuckBitMask = 0;
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    EXPECT_FALSE(board->AnySupplyOn());
}

// A range that starts inside bank 1 is worked there from its first word,
// and bank 0 keeps its cells.
TEST_F(TwoBankFlash, ARangeInsideTheSecondBankStaysThere) {
    svEraseBeforePgm.Set(0);
    Range(kBank1 + 0x100, kBank1 + 0x11F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(kBank1 + 0x100), Pattern(kBank1 + 0x100));
    EXPECT_EQ(ChipWord(kBank1 + 0x11F), Pattern(kBank1 + 0x11F));
    EXPECT_EQ(ChipWord(0x100), 0xFFFF);
    std::fill(Buffer16, Buffer16 + 0x20, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer16[0], Pattern(kBank1 + 0x100));
}

// Program: every block of bank 0, then of bank 1, unlocked (60h, D0h) with
// bank 0 selected again after; a buffer is E8h, the wait, the count, the
// words and D0h with its wait; a page of blank words sends nothing; bank 1
// is selected where the loop reaches it.
TEST_F(TwoBankFlash, ProgramKeepsItsRegisterSteps) {
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    Range(kBank1 - 0x10, kBank1 + 0x1F);
    std::fill(Buffer16 + 0x10, Buffer16 + 0x20, 0xFFFF);  // bank 1's first page: blank
    const Steps steps = Traced(kCmdProgram, 1);
    const auto firstBuffer = std::find(steps.begin(), steps.end(), "r1=232");
    ASSERT_NE(firstBuffer, steps.end()) << Join(steps);
    EXPECT_EQ(CountRun(Steps(steps.begin(), firstBuffer), {"r1=96", "r1=208"}), 2 * 135);
    EXPECT_TRUE(HasRunsInOrder(Steps(steps.begin(), firstBuffer),
                               {{"r3=254", "r5=55"}, {"r3=255", "r5=51"}, {"r3=254", "r5=55"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r1=232"), 2);
    EXPECT_TRUE(HasRunsInOrder(Steps(firstBuffer + 1, steps.end()), {{"r3=255", "r5=51"}, {"r1=232"}})) << Join(steps);
    Steps buffer{"r1=232", "r13=196", "r1=15"};
    for (int i = 0; i < 16; ++i) buffer.push_back("r1=" + std::to_string(Pattern(kBank1 + 0x10 + i) & 0xFF));
    buffer.insert(buffer.end(), {"r1=208", "r13=196"});
    EXPECT_TRUE(HasRun(steps, buffer)) << Join(steps);
    EXPECT_FALSE(board->AnySupplyOn());
}

// Erase: bank 0's blocks then bank 1's; a block that never reads ready ends
// the erase with -1 and the blocks after it are left.
TEST_F(TwoBankFlash, EraseStopsAtABlockThatFails) {
    svIdCheck.Set(0);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    faults->chipNeverReady = true;
    const Steps steps = Traced(kCmdErase, -1);
    EXPECT_EQ(CountStep(steps, "r1=32"), 1);
    EXPECT_FALSE(ui.LogHas(" Bank #1"));
    EXPECT_FALSE(board->AnySupplyOn());
    faults->chipNeverReady = false;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// A package the register logic does not route is refused before any supply.
TEST_F(TwoBankFlash, AnUnlistedPackageIsRefusedUnpowered) {
    CurDev.PinStyle = 13;
    for (int cmd : {kCmdRead, kCmdProgram, kCmdErase}) {
        SCOPED_TRACE(cmd);
        trace->Clear();
        EXPECT_EQ(Run(cmd), -1);
        EXPECT_FALSE(AnySupplySwitchedOn());
    }
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
