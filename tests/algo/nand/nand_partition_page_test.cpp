// The partition page and the template: where bad blocks put the areas, the
// page's bytes, and the page read back.
#include "algo/nand/nand_partition_page.h"

#include <gmock/gmock.h>

#include <vector>

namespace fennick {
namespace {

std::vector<std::uint8_t> Table(std::initializer_list<int> bad) {
    std::vector<std::uint8_t> t(kPartBlocks, 0);
    for (int b : bad) t[static_cast<std::size_t>(b)] = 1;
    return t;
}
std::uint32_t Word(const std::array<std::uint8_t, kPartPageBytes>& p, std::size_t at) {
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
}

// A bad block in area 2 moves areas 3 to 7 one block up and is listed under
// area 2 counted from the block at which area 2 opened; two adjacent bad
// blocks in area 5 move the later areas on; area 8 keeps its start, and its
// own bad block is counted from where area 7 closed.
TEST(PartitionPage, BadBlocksMoveTheAreasButNotTheLast) {
    const PartLayout& l = *PartLayoutOf(0);
    const int area2 = 64;                     // 1 MB / 16 KB
    const int area5 = 23 * 64 + 1;            // moved up by the first bad block
    const auto t = Table({area2 + 10, area5 + 7, area5 + 8, 3500});
    const PartitionInfo info = PlacePartitions(l, t);
    constexpr std::uint32_t B = kPartBlockData;
    EXPECT_EQ(info.areas[2].start, l[2].start);
    EXPECT_EQ(info.areas[3].start, l[3].start + B);
    EXPECT_EQ(info.areas[5].start, l[5].start + B);
    EXPECT_EQ(info.areas[6].start, l[6].start + 3 * B);
    EXPECT_EQ(info.areas[7].start, l[7].start + 3 * B);
    EXPECT_EQ(info.areas[8].start, l[8].start);
    EXPECT_EQ(info.areas[8].flag, 1u);
    EXPECT_THAT(info.bad[2], ::testing::ElementsAre(10u));
    EXPECT_THAT(info.bad[5], ::testing::ElementsAre(7u, 8u));
    // Area 7 closes at 52 MB plus the three blocks.
    EXPECT_THAT(info.bad[8], ::testing::ElementsAre(3500u - (52 * 64 + 3)));
    EXPECT_EQ(PartResyncBlock(l), 3456);
    EXPECT_EQ(PartResyncBlock(*PartLayoutOf(1)), 3072);
    EXPECT_EQ(PartLayoutOf(2), nullptr);
}

// The page: signature, count, the nine records from byte 12, the lists from
// byte 120, zeros up to the last word written and 0xFF after it (the spare
// bytes too, so the partition block never reads as bad); decoding gives it
// back and refuses a page that is not one.
TEST(PartitionPage, EncodesAndDecodes) {
    const auto t = Table({0, 1, 150});
    const PartitionInfo info = PlacePartitions(*PartLayoutOf(1), t);
    const auto page = EncodePartitionPage(info);
    EXPECT_THAT(std::vector<std::uint8_t>(page.begin(), page.begin() + 8),
                ::testing::ElementsAre(0x4D, 0, 0, 0x49, 0, 0x5A, 0x49, 0));
    EXPECT_EQ(Word(page, 8), 9u);
    EXPECT_EQ(Word(page, 12 + 12 * 8), info.areas[8].start);
    EXPECT_EQ(Word(page, 12 + 12 * 8 + 8), 1u);
    EXPECT_EQ(Word(page, 120), 2u);   // area 0: blocks 0 and 1
    EXPECT_EQ(Word(page, 124), 0u);
    EXPECT_EQ(Word(page, 128), 1u);
    EXPECT_EQ(Word(page, 132), 0u);   // area 1: none
    EXPECT_EQ(Word(page, 136), 1u);   // area 2: one, at 150 - 66
    EXPECT_EQ(Word(page, 140), 150u - 66u);
    const std::size_t used = (3 + 39) * 4;
    EXPECT_EQ(page[used - 1], 0);
    for (std::size_t i = used; i < page.size(); ++i) ASSERT_EQ(page[i], 0xFF) << i;

    const auto back = DecodePartitionPage(page);
    ASSERT_TRUE(back);
    for (int k = 0; k < kPartAreas; ++k) {
        EXPECT_EQ(back->areas[k].start, info.areas[k].start);
        EXPECT_EQ(back->areas[k].size, info.areas[k].size);
        EXPECT_EQ(back->bad[k], info.bad[k]);
    }
    auto broken = page;
    broken[3] = 0;
    EXPECT_FALSE(DecodePartitionPage(broken));
    broken = page;
    broken[120] = 200;  // a count past the page
    EXPECT_FALSE(DecodePartitionPage(broken));
}

// The partition block is the highest good one of the top 35.
TEST(PartitionPage, PartitionBlockIsTheHighestGoodTopBlock) {
    EXPECT_EQ(PartitionBlock(Table({})), 4095);
    EXPECT_EQ(PartitionBlock(Table({4095, 4094})), 4093);
    std::vector<std::uint8_t> all(kPartBlocks, 0);
    for (int b = kPartBlocks - 35; b < kPartBlocks; ++b) all[static_cast<std::size_t>(b)] = 1;
    EXPECT_EQ(PartitionBlock(all), -1);
}

TEST(PartitionPage, TemplateFields) {
    const auto t = PartitionTemplate();
    ASSERT_EQ(t.size(), 3216u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data()), 8), "ULOCKPCH");
    EXPECT_THAT(std::vector<std::uint8_t>(t.begin() + 8, t.begin() + 24),
                ::testing::ElementsAre(1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data() + 1024), 8), "XSRPARTI");
    EXPECT_THAT(std::vector<std::uint8_t>(t.begin() + 1032, t.begin() + 1056),
                ::testing::ElementsAre(0, 0x10, 1, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(t[24], 0xAA);
    EXPECT_EQ(t[1023], 0xAA);
    EXPECT_EQ(t[1056], 0xAA);
    EXPECT_EQ(t.back(), 0xAA);
}

}  // namespace
}  // namespace fennick
