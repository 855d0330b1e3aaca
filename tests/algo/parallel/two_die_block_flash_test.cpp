// Two-die block-lock word flash on the USB models, against the simulated
// part: the round trip across the die boundary, the unlock of both dies
// before program and erase, the register steps of one write buffer, and the
// refusals before any supply.
#include "algo/parallel/two_die_block_flash.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_usb_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/operations.h"

namespace fennick::test {
namespace {

class TwoDieFlash : public IntelUsbBench {};

constexpr std::uint32_t kSplit = 0x200000;  // the first word of die 1 of the 2x28F320C3B

// Auto on a used part over a range that crosses from die 0 into die 1: both
// dies erased, the range programmed and verified, each word landing in its
// own die; the read gives the words back and a stuck bit in die 1 fails the
// verify at its address.
TEST_F(TwoDieFlash, RoundTripAcrossTheDieBoundary) {
    Select("2x28F320C3B");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Range(kSplit - 0x20, kSplit + 0x2F);
    Buffer16[3] = 0xFFFF;
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    for (std::uint32_t w : {kSplit - 0x20, kSplit - 1, kSplit, kSplit + 0x2F}) EXPECT_EQ(ChipWord(w), Pattern(w)) << w;
    EXPECT_EQ(ChipWord(kSplit - 0x1D), 0xFFFF);
    EXPECT_EQ(ChipWord(0), 0xFFFF) << "die 0 was erased";
    EXPECT_EQ(ChipWord(2 * kSplit - 1), 0xFFFF) << "die 1 was erased to its last block";
    for (std::uint32_t w = 0; w < 0x50; ++w) Buffer16[w] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer16[0], Pattern(kSplit - 0x20));
    EXPECT_EQ(Buffer16[0x4F], Pattern(kSplit + 0x2F));
    // A bit that the word has at 0 reads 1.
    const std::uint16_t word = Pattern(kSplit + 0x10);
    faults->stuckBitAddr = kSplit + 0x10;
    faults->stuckBitMask = static_cast<std::uint8_t>(~word & (word + 1) & 0xFF);
    ASSERT_NE(faults->stuckBitMask, 0);
    Buffer16[0x30] = word;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("200010")) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    EXPECT_FALSE(board->AnySupplyOn());
}

// The layout with a top-boot second die: the erase walks die 1 in its own
// block sizes, so its last small block is erased too.
TEST_F(TwoDieFlash, TheSecondDieKeepsItsOwnBlockLayout) {
    Select("2x28F640C3BT");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    svIdCheck.Set(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// Program: the programming supply, E8h into register 6, every block of die 0
// then of die 1 unlocked (60h, D0h at its start), then per buffer the die by
// address, the strobe around a 500 us wait, the count, the words and D0h; a
// group of 16 blank words is not sent.
TEST_F(TwoDieFlash, ProgramKeepsItsRegisterSteps) {
    Select("2x28F320C3B");
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(kSplit - 0x10, kSplit + 0x1F);
    std::fill(Buffer16 + 0x10, Buffer16 + 0x20, 0xFFFF);  // die 1's first group: blank
    Buffer16[0x25] = 0xFFFF;
    StepView view;
    view.writes = {1, 3, 6, 15};
    Steps steps;
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        steps = StepsOf(*trace, view);
    }
    ASSERT_TRUE(HasRun(steps, {"r6=232", "r3=254"})) << Join(steps);
    const auto unlock = std::find(steps.begin(), steps.end(), "r6=232");
    const auto firstBuffer = std::find(unlock, steps.end(), "r15=1");
    EXPECT_EQ(std::count(unlock, firstBuffer, "r1=96"), 2 * 71);
    EXPECT_EQ(std::count(unlock, firstBuffer, "r1=208"), 2 * 71);
    EXPECT_EQ(std::count(unlock, firstBuffer, "r3=253"), 1) << "die 1 selected once for its unlock";
    EXPECT_EQ(CountStep(steps, "r15=1"), 2);
    Steps buffer{"r3=253", "r15=1", "r15=0", "r1=15"};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t w = kSplit + 0x10 + static_cast<std::uint32_t>(i);
        buffer.push_back("r1=" + std::to_string(i == 5 ? 0xFF : Pattern(w) & 0xFF));
    }
    buffer.push_back("r1=208");
    EXPECT_TRUE(HasRun(steps, buffer)) << Join(steps);
    EXPECT_EQ(ChipWord(kSplit), 0xFFFF);
    EXPECT_EQ(ChipWord(kSplit + 0x10), Pattern(kSplit + 0x10));
    EXPECT_FALSE(board->AnySupplyOn());
}

// With the byte-swap option on, each word of a write buffer reaches the
// part with its bytes swapped.
TEST_F(TwoDieFlash, ProgramSwapsTheBytesWhenAsked) {
    Select("2x28F320C3B");
    svIdCheck.Set(0);
    svVfyAfterPgm.Set(0);
    svByteSwap.Set(1);
    Range(0x40, 0x5F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svByteSwap.Set(0);
    for (std::uint32_t w : {0x40u, 0x4Fu, 0x5Fu}) {
        const std::uint16_t p = Pattern(w);
        EXPECT_EQ(ChipWord(w), static_cast<std::uint16_t>((p << 8) | (p >> 8))) << w;
    }
}

// The die split: halves, but the 12 M-word part has its 8 M-word die first.
TEST(TwoDieSplit, TheFirstWordOfDieOne) {
    EXPECT_EQ(TwoDieSplit91(0x400000), 0x200000u);
    EXPECT_EQ(TwoDieSplit91(0x600000), 0x400000u);
    const auto row = Blk91Tbl(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->BlockWords(1, 62), 0x8000u);
    EXPECT_EQ(row->BlockWords(1, 63), 0x1000u);
    EXPECT_FALSE(Blk91Tbl(6));
}

// A layout the part does not list is refused before any supply; a block that
// never finishes its erase fails it with the socket unpowered.
TEST_F(TwoDieFlash, UnlistedLayoutsAndTimeOuts) {
    Select("2x28F320C3B");
    svIdCheck.Set(0);
    trace->Clear();
    SubAlgo1 = 6;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("no block layout for sub-algorithm 6")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitchedOn());
    SubAlgo1 = 0;
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_FALSE(board->AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
