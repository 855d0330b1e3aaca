// The block map page and the reservoir table: the bytes each encoder lays
// down, what the decoders accept, and the reservoir plan for bad blocks at
// both ends, in runs, and in the reservoir itself.
#include <gmock/gmock.h>

#include <vector>

#include "algo/nand/nand_block_tables.h"

namespace fennick::test {
namespace {

TEST(BlockMapPage, LayoutAndRoundTrip) {
    const BlockMapPairs pairs{{0, 8002}, {1, 8003}, {7998, 8005}};
    const auto page = EncodeBlockMapPage(pairs);
    ASSERT_TRUE(page.has_value());
    const std::vector<std::uint8_t> head(page->begin(), page->begin() + 16);
    EXPECT_THAT(head, ::testing::ElementsAre(0xFE, 0xFD, 0x01, 0x00, 0x00, 0x00, 0x42, 0x1F, 0x01, 0x00, 0x43, 0x1F,
                                             0x3E, 0x1F, 0x45, 0x1F));
    EXPECT_TRUE(std::all_of(page->begin() + 16, page->end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(DecodeBlockMapPage(*page), pairs);

    // An erased page, or one of another kind, holds no map.
    std::array<std::uint8_t, kBlockMapPageBytes> blank;
    blank.fill(0xFF);
    EXPECT_FALSE(DecodeBlockMapPage(blank).has_value());
    auto empty = *EncodeBlockMapPage({});
    EXPECT_EQ(DecodeBlockMapPage(empty), BlockMapPairs{});
    empty[0] = 0xFF;
    EXPECT_FALSE(DecodeBlockMapPage(empty).has_value());

    // 127 pairs fill the page; one more does not fit.
    BlockMapPairs many;
    for (std::uint16_t i = 0; i < 127; ++i) many.emplace_back(i, static_cast<std::uint16_t>(8000 + i));
    ASSERT_TRUE(EncodeBlockMapPage(many).has_value());
    EXPECT_EQ(DecodeBlockMapPage(*EncodeBlockMapPage(many))->size(), 127u);
    many.emplace_back(200, 8200);
    EXPECT_FALSE(EncodeBlockMapPage(many).has_value());
}

TEST(ReservoirTable, CountValueParity) {
    EXPECT_EQ(ReservoirCountValue(2000), 0x800007D0u);  // six ones
    EXPECT_EQ(ReservoirCountValue(4000), 0x80000FA0u);
    EXPECT_EQ(ReservoirCountValue(7), 7u);  // three ones
}

TEST(ReservoirTable, LayoutAndRoundTrip) {
    ReservoirSlots slots;
    slots.fill(kSlotFree);
    slots[0] = kSlotTable;
    slots[1] = kSlotTable;
    slots[2] = kSlotReplaces + 5;
    for (bool upper : {false, true}) {
        const ReservoirPage p = EncodeReservoirTable(2000, slots, upper);
        const std::vector<std::uint16_t> head(p.begin(), p.begin() + 22);
        EXPECT_THAT(head, ::testing::ElementsAre(0xC0DB, 0x7795, 0x5C7A, 0x2CF7, 0x07D0, 0x8000, 0x4000,
                                                 upper ? 0xFFFF : 0x0000, 0x07D0, 0x8000, 0x4000, 0x0200, 0xFFFF,
                                                 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x7FFF, 0xFFFF, 0x7FFF, 5, 0x8000));
        EXPECT_TRUE(std::all_of(p.begin() + 256, p.end(), [](std::uint16_t w) { return w == 0xFFFF; }));
        EXPECT_EQ(DecodeReservoirTable(p), slots);
    }
    ReservoirPage blank;
    blank.fill(0xFFFF);
    EXPECT_FALSE(DecodeReservoirTable(blank).has_value());
}

// Bad blocks at the top (the table moves down), in the reservoir below the
// table (skipped), and user blocks at the start, in a run and at the end.
TEST(ReservoirTable, PlanAndBadBlockList) {
    std::vector<std::uint8_t> bad(2048, 0);
    for (int b : {2047, 2044, 0, 1, 2, 1000, 1927}) bad[static_cast<std::size_t>(b)] = 1;
    const auto plan = PlanReservoirTable(2048, 2000, bad);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->lastValid, 2045);
    EXPECT_EQ(plan->slots[0], kSlotBad);
    EXPECT_EQ(plan->slots[1], kSlotTable);
    EXPECT_EQ(plan->slots[2], kSlotTable);
    EXPECT_EQ(plan->slots[3], kSlotBad);  // block 2044
    EXPECT_EQ(plan->slots[4], kSlotReplaces + 0);
    EXPECT_EQ(plan->slots[8], kSlotReplaces + 1927);
    EXPECT_EQ(plan->slots[9], kSlotFree);
    EXPECT_THAT(ReservoirBadBlocks(plan->slots, 2048), ::testing::ElementsAre(2047, 2044, 0, 1, 2, 1000, 1927));

    // Two adjacent bad blocks at the very top: both unusable, the table below.
    std::vector<std::uint8_t> top(4096, 0);
    top[4095] = top[4094] = 1;
    const auto low = PlanReservoirTable(4096, 4000, top);
    ASSERT_TRUE(low.has_value());
    EXPECT_EQ(low->lastValid, 4092);
    EXPECT_EQ(ReservoirBadBlocks(low->slots, 4096), (std::vector<int>{4095, 4094}));

    // More bad user blocks than free slots.
    std::vector<std::uint8_t> worn(2048, 0);
    for (int b = 0; b < 118; ++b) worn[static_cast<std::size_t>(b)] = 1;
    EXPECT_TRUE(PlanReservoirTable(2048, 2000, worn).has_value());
    worn[500] = 1;
    EXPECT_FALSE(PlanReservoirTable(2048, 2000, worn).has_value());
    // No two adjacent good blocks among the reservoir's slots.
    std::vector<std::uint8_t> comb(2048, 0);
    for (int b = 2047; b >= 2048 - 120; b -= 2) comb[static_cast<std::size_t>(b)] = 1;
    EXPECT_FALSE(PlanReservoirTable(2048, 2000, comb).has_value());
}

}  // namespace
}  // namespace fennick::test
