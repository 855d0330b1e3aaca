// The block-0 device information, list and map forms, byte for byte.
#include "algo/nand/nand_block0_info.h"

#include <gmock/gmock.h>

namespace fennick {
namespace {

constexpr std::uint32_t kBlock16K = 512 * 32;

TEST(Block0List, EncodesModeTextBadEntriesAndBlockTable) {
    const int bad[] = {0, 1, 2, 1000, 2047};
    auto list = EncodeBlock0List(6, bad, 2048, kBlock16K);
    ASSERT_TRUE(list);
    EXPECT_EQ(std::string(list->begin(), list->begin() + 15), "NAND 256M MODE2");
    EXPECT_EQ((*list)[15], 0xFF);
    EXPECT_EQ((*list)[16], 5);
    // Entry of block 1000: 1000 x 16 K >> 9 = 32000 = 7D00h, little-endian.
    EXPECT_EQ((*list)[17 + 6], 0x00);
    EXPECT_EQ((*list)[17 + 7], 0x7D);
    EXPECT_EQ(Block0ListEntry(*list, 0), kBlock0Entry);
    EXPECT_EQ(Block0ListEntry(*list, 2), kBadEntry);
    EXPECT_EQ(Block0ListEntry(*list, 3), kFreeEntry);
    EXPECT_TRUE(Block0ListHasMode(*list, 6));
    EXPECT_FALSE(Block0ListHasMode(*list, 5));
    EXPECT_THAT(Block0ListBadBlocks(*list, 6, kBlock16K), ::testing::ElementsAre(0, 1, 2, 1000, 2047));

    NumberBlock0List(*list, 2048, 2);
    EXPECT_EQ(Block0ListEntry(*list, 3), 0);
    EXPECT_EQ(Block0ListEntry(*list, 4), 1);
    EXPECT_EQ(Block0ListEntry(*list, 5), kFreeEntry);
    EXPECT_EQ(Block0ListEntry(*list, 1000), kBadEntry);
}

// The largest parts count entries in 8 K and fill all 17 pages: the entry of
// block 4095 is the last two bytes.
TEST(Block0List, LargestPartsAndLimits) {
    const int bad[] = {0, 4095};
    auto list = EncodeBlock0List(7, bad, 4096, kBlock16K);
    ASSERT_TRUE(list);
    EXPECT_EQ(std::string(list->begin(), list->begin() + 15), "NAND 512M MODE3");
    EXPECT_EQ((*list)[17 + 2] | ((*list)[17 + 3] << 8), 4095 * 2);
    EXPECT_EQ((*list)[kBlock0ListBytes - 2] | ((*list)[kBlock0ListBytes - 1] << 8), kBadEntry);
    EXPECT_THAT(Block0ListBadBlocks(*list, 7, kBlock16K), ::testing::ElementsAre(0, 4095));

    std::vector<int> many(31);
    for (int i = 0; i < 31; ++i) many[static_cast<std::size_t>(i)] = i;
    EXPECT_FALSE(EncodeBlock0List(6, many, 2048, kBlock16K));
    EXPECT_TRUE(Block0ModeText(8).empty());
}

TEST(Block0Map, EncodesSignatureBadPairsAndPlacement) {
    const int bad[] = {0, 1021, 1022};
    auto map = EncodeBlock0Map(bad);
    ASSERT_TRUE(map);
    EXPECT_TRUE(Block0MapHasSignature(*map));
    EXPECT_EQ((*map)[15], 0xEF);
    EXPECT_EQ((*map)[24], 0x00);
    EXPECT_EQ((*map)[26], 0x0F);
    EXPECT_EQ((*map)[27], 0x00);
    // Block 1021: 2000h + 2042 = 27FAh and 27FBh, big-endian.
    EXPECT_THAT(std::vector<std::uint8_t>(map->begin() + 68, map->begin() + 72), ::testing::ElementsAre(0x27, 0xFA, 0x27, 0xFB));
    EXPECT_THAT(Block0MapBadBlocks(*map), ::testing::ElementsAre(0, 1021, 1022));
    // The list shows both half-block sectors of each pair.
    EXPECT_THAT(Block0MapBadSectors(*map), ::testing::ElementsAre(0, 1, 2042, 2043, 2044, 2045));
    {
        // A full map: every one of its 30 pairs is shown, not only the first 15.
        std::vector<int> full(30);
        for (int i = 0; i < 30; ++i) full[static_cast<std::size_t>(i)] = 2 * i;
        const auto sectors = Block0MapBadSectors(*EncodeBlock0Map(full));
        ASSERT_EQ(sectors.size(), 60u);
        EXPECT_EQ(sectors.back(), 2 * 58 + 1);
    }

    // Four image blocks at the end of 1024 blocks, past the run 1021-1022:
    // p = 1024 - 4 - 2 = 1018, then 1018, 1019, 1020, 1023.
    ASSERT_TRUE(PlaceBlock0Map(*map, 1024, 4));
    EXPECT_EQ(Block0MapImageBlocks(*map), 4);
    EXPECT_EQ((*map)[25], 8);
    EXPECT_EQ(Block0MapPlacement(*map, 0), 1018);
    EXPECT_EQ(Block0MapPlacement(*map, 3), 1023);
    EXPECT_EQ(Block0MapPlacement(*map, 4), -1);

    // An image larger than the list or the chip leaves the map as it was.
    const auto before = *map;
    EXPECT_FALSE(PlaceBlock0Map(*map, 1024, 64));
    EXPECT_FALSE(PlaceBlock0Map(*map, 8, 8));
    EXPECT_EQ(*map, before);
    EXPECT_FALSE(EncodeBlock0Map(std::vector<int>(31, 5)));
}

}  // namespace
}  // namespace fennick
