// A chip's image file is shared by every process that simulates the same
// programmer: one that only looked at the chip leaves the file to the one
// that programmed it.
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "sim/board.h"
#include "sim/chip_model.h"
#include "support/temp_dir.h"

namespace fennick::sim {
namespace {

constexpr const char* kDevice = "AT27C256R";

TEST(ChipImageFile, UnchangedChipIsNotWrittenBack) {
    test::TempDir dir;
    VirtualClock clock;
    Trace trace;
    Faults faults;
    Board board{clock, trace, faults};
    const std::string file = dir.File("chip.bin");
    const std::vector<std::uint8_t> first(0x8000, 0x5A);
    ASSERT_TRUE(WriteFileAtomic(file, first));
    board.InsertChip(kDevice, MakeChipModel(kDevice), file);
    ASSERT_TRUE(board.Sock().chip);
    ASSERT_EQ(board.Sock().chip->Array(), first);

    // Another process programs the same chip meanwhile.
    const std::vector<std::uint8_t> other(0x8000, 0x00);
    ASSERT_TRUE(WriteFileAtomic(file, other));
    board.SaveChip();
    EXPECT_EQ(*ReadWholeFile(file, 1 << 20), other);

    // A change made here is written.
    board.Sock().chip->Array()[7] = 0x11;
    board.SaveChip();
    auto saved = *ReadWholeFile(file, 1 << 20);
    EXPECT_EQ(saved[7], 0x11);
    EXPECT_EQ(saved[8], 0x5A);

    // A chip that had no file yet gets one.
    const std::string fresh = dir.File("fresh.bin");
    board.InsertChip(kDevice, MakeChipModel(kDevice), fresh);
    board.SaveChip();
    EXPECT_TRUE(FileExists(fresh));
}

}  // namespace
}  // namespace fennick::sim
