#include "algo/parallel/intel_block_tables.h"

#include <gtest/gtest.h>

namespace fennick {
namespace {

TEST(Blk26Tbl, RowsPairBottomAndTopParameterBlocks) {
    struct Case {
        int row;
        std::size_t blocks;
        std::uint32_t second, last;
    };
    const Case cases[] = {
        {0, 15, 1, 0x38},  {1, 15, 8, 0x3F},  {2, 23, 1, 0x78},      {7, 71, 8, 0x1FF},
        {8, 11, 2, 0x70},  {9, 11, 0x10, 0x7E}, {10, 135, 1, 0x3F8}, {11, 135, 8, 0x3FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const auto row = Blk26Tbl(c.row);
        ASSERT_TRUE(row);
        ASSERT_EQ(row->size(), c.blocks);
        EXPECT_EQ(row->front(), 0u);
        EXPECT_EQ((*row)[1], c.second);
        EXPECT_EQ(row->back(), c.last);
    }
    for (int row : {-1, 12, 25}) EXPECT_FALSE(Blk26Tbl(row)) << row;
}

TEST(BlockStartTbl, StartsComeFromTheSectorLayoutIn4KUnits) {
    const auto boot = BlockStartTbl(0);  // 16K, 2 x 8K, 32K, 64K
    ASSERT_TRUE(boot);
    EXPECT_EQ(boot->count, 5);
    EXPECT_EQ(boot->start, (std::vector<std::uint32_t>{0, 4, 6, 8, 0x10, 0x20}));

    const auto uniform = BlockStartTbl(160);  // 32 x 64K
    ASSERT_TRUE(uniform);
    ASSERT_EQ(uniform->count, 32);
    EXPECT_EQ(uniform->start[31], 0x1F0u);
    EXPECT_EQ(uniform->start[32], 0x200u);

    EXPECT_FALSE(BlockStartTbl(171));
    EXPECT_FALSE(BlockStartTbl(-1));
}

}  // namespace
}  // namespace fennick
