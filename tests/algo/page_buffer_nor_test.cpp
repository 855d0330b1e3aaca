// The page-buffer NOR flash with persistent protection bits on the USB
// register models: Auto and Read end to end by the write buffer and by
// words, with sector and chip erase, through the high-address latch; the
// protection bits of the sector-protection dialog against the chip model;
// the budgets by size and the refusals before any supply.
#include "algo/parallel/page_buffer_nor.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "algo/usb_nor_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

class PageBufferNor : public UsbNorBench {
protected:
    void Select(const char* name, int model = 5) { UsbNorBench::Select(name, model); }
    int Routine(const char* name) { return UsbNorBench::Routine(PageBufferNorOptionRoutines(), name); }
};

TEST_F(PageBufferNor, AutoThenReadGiveBackTheInputByBufferAndByWords) {
    Select("S29GL128P");
    // Buffer and sector erase; words and sector erase; words and chip erase.
    for (int subAlgo1 : {0, 1, 2}) {
        SCOPED_TRACE(subAlgo1);
        SubAlgo1 = subAlgo1;
        std::fill(Chip().begin(), Chip().end(), 0x00);
        Range(0x1FFF0, 0x2002F);  // across a 64 K boundary, from inside a buffer page
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        EXPECT_EQ(ChipWord(0xFFF0), subAlgo1 == 2 ? 0xFFFF : 0x0000) << "only the range's sectors are erased";
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(Buffer16[w - ChipStart], Pattern(w));
    }
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

TEST_F(PageBufferNor, AStuckBitFailsTheVerifyAtItsAddress) {
    Select("S29GL128P");
    Range(0x100, 0x13F);
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x01;
    Buffer16[0x123 - 0x100] &= 0xFFFE;
    EXPECT_EQ(Run(kCmdAuto), -1);
    EXPECT_TRUE(ui.LogHas("Verification error.")) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x123u);
}

TEST_F(PageBufferNor, TheDialogProgramsTheMarkedBitsAndTheirSectorsRefuseWork) {
    Select("S29GL128P");
    auto marks = SectorProtByte.Get();
    auto mark = [&marks](std::initializer_list<int> groups) {
        std::fill(marks.begin(), marks.end(), 0);
        for (int g : groups) marks[static_cast<std::size_t>(g)] = 1;
    };
    // With no group marked the write still programs and erases every bit:
    // all unprotected.
    mark({3});
    ASSERT_EQ(Routine("PgmSecProtY2_504"), 1) << ui.LogText();
    mark({});
    ASSERT_EQ(Routine("PgmSecProtY2_504"), 1) << ui.LogText();
    mark({0});
    ASSERT_EQ(Routine("RdSecProtY2_504"), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(marks.begin(), marks.begin() + 128, [](std::uint8_t v) { return v == 0; }));
    mark({1, 6});
    ASSERT_EQ(Routine("PgmSecProtY2_504"), 1) << ui.LogText();
    mark({});
    ASSERT_EQ(Routine("RdSecProtY2_504"), 1) << ui.LogText();
    for (int g = 0; g < 8; ++g) EXPECT_EQ(marks[static_cast<std::size_t>(g)], g == 1 || g == 6 ? 1 : 0) << g;
    svEraseBeforePgm.Set(0);
    svIdCheck.Set(0);
    Range(0x10000, 0x1000F);  // sector 1
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x10000), 0xFFFF);
}

TEST(PageBufferNorBudgets, BySizeWithTheNextListedOneUp) {
    EXPECT_EQ(EraTime504(0x800000), 200000000);
    EXPECT_EQ(EraTime504(0x1000000), 400000000);
    EXPECT_EQ(EraTime504(0xC00000), 400000000);
    EXPECT_EQ(EraTime504(0x8000000), 1600000000);
    EXPECT_EQ(EraPpbTries504(0x1000000), 2000);
    EXPECT_EQ(EraPpbTries504(0x3000000), 8000);
}

TEST_F(PageBufferNor, APageOfNoWordsTouchesNothing) {
    Select("S29GL128P");
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0, 0x3F);
    pg.Page = 0;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn());
}

// A word that never finishes in the last stretch of the range fails the
// program by buffer and by words: the polling latch is read once more after
// the loop, whose periodic checks end before it.
TEST_F(PageBufferNor, AWordThatNeverFinishesAtTheEndFailsTheProgram) {
    Select("S29GL128P");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    for (int subAlgo1 : {0, 1}) {
        SCOPED_TRACE(subAlgo1);
        SubAlgo1 = subAlgo1;
        std::fill(Chip().begin(), Chip().end(), 0xFF);
        Range(0x100, 0x13F);
        faults->chipNeverReadyFrom = 2 * 0x13F;
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        faults->chipNeverReadyFrom = -1;
    }
}

}  // namespace
}  // namespace fennick::test
