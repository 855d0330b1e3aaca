#include "hw/sector_layout.h"

#include <gtest/gtest.h>

#include "catalogue/current_device.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

std::uint64_t Total(const std::vector<SectorRun>& runs) {
    std::uint64_t t = 0;
    for (const auto& r : runs) t += std::uint64_t{r.count} * r.size;
    return t;
}

TEST(SectorLayout, BootBlockRowSizesAndStarts) {
    SubAlgo = 0;
    EXPECT_EQ(SectorSizeAt(0x3FFF), 16384);
    EXPECT_EQ(SectorSizeAt(0x4000), 8192);
    EXPECT_EQ(SectorSizeAt(0x1FFFF), 65536);
    EXPECT_EQ(SectorSizeAt(0x20000), -1);
    ASSERT_EQ(BuildSectorTables(), 1);
    EXPECT_EQ(SectorCount, 5);
    EXPECT_EQ(SectorStart, (std::vector<std::uint32_t>{0, 0x4000, 0x6000, 0x8000, 0x10000, 0x20000}));
    EXPECT_EQ(GroupStart, SectorStart);
    EXPECT_EQ(GroupCount, 5);
}

TEST(SectorLayout, AliasesGroupsAndTheLargestRow) {
    SubAlgo = 117;
    ASSERT_EQ(BuildSectorTables(), 1);
    EXPECT_EQ(SectorCount, 5) << "an empty row is row 0";
    SubAlgo = 81;
    BuildSectorTables();
    const auto s81 = SectorStart;
    SubAlgo = 77;
    BuildSectorTables();
    EXPECT_EQ(s81, SectorStart);
    SubAlgo = 9;
    BuildSectorTables();
    EXPECT_EQ(SectorCount, 32);
    EXPECT_EQ(GroupCount, 8);
    EXPECT_EQ(GroupStart[1], 256u * 1024);
    SubAlgo = 109;
    ASSERT_EQ(BuildSectorTables(), 1);
    EXPECT_EQ(SectorCount, 1024);
    EXPECT_EQ(SectorStart.back(), 64u * 1024 * 1024);
}

TEST(SectorLayout, EveryRowsGroupsCoverItsSectors) {
    for (int row = 0; row < static_cast<int>(kSectorLayoutRows); ++row) {
        const SectorLayout* l = SectorLayoutOf(row);
        ASSERT_NE(l, nullptr) << row;
        ASSERT_FALSE(l->sectors.empty()) << row;
        EXPECT_GT(l->sectors[0].count, 0u) << row;
        // Row 66's groups cover only its first 2,112 KB; kept as given.
        if (!l->groups.empty() && row != 66) {
            EXPECT_EQ(Total(l->groups), Total(l->sectors)) << "row " << row;
        }
    }
}

TEST(SectorLayout, SubAlgorithmPastTheTableIsRefused) {
    test::RecordingFrontend ui;
    SubAlgo = 171;
    EXPECT_EQ(SectorSizeAt(0), -1);
    EXPECT_EQ(BuildSectorTables(), -1);
    EXPECT_EQ(SectorCount, 0);
    EXPECT_TRUE(ui.LogHas("Sub-algorithm 171 has no sector layout."));
    SubAlgo = 0;
}

}  // namespace
}  // namespace fennick
