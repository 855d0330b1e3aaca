#include "engine/sector_map.h"

#include <gtest/gtest.h>

#include <numeric>

#include "engine/loops.h"

namespace fennick {
namespace {

struct Seen {
    std::uint32_t addr, size;
};

std::vector<Seen> Walk(int map, int* result = nullptr) {
    std::vector<Seen> seen;
    const int r = secmap.ForEach(map, [&](int sector, const CSectorMap& w) {
        EXPECT_EQ(static_cast<std::uint32_t>(sector), seen.size());
        seen.push_back({w.Addr, w.Size});
        return 1;
    });
    if (result) *result = r;
    return seen;
}

TEST(SectorMap, WalksTheRunsOfAMapFromAddressZero) {
    int r = 0;
    const auto seen = Walk(2, &r);
    EXPECT_EQ(r, 1);
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen[0].addr, 0u);
    EXPECT_EQ(seen[7].addr, 0x70000u);
    EXPECT_EQ(seen[7].size, 32u * 1024);
    EXPECT_EQ(seen[8].addr, 0x78000u);
    EXPECT_EQ(seen[8].size, 8u * 1024);
    EXPECT_EQ(seen[10].addr + seen[10].size, 0x80000u);
    EXPECT_EQ(secmap.Sector, 11u) << "the walker leaves the count walked";

    EXPECT_TRUE(Walk(0, &r).empty());
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(Walk(52, &r).empty()) << "a number outside the table walks nothing";
}

TEST(SectorMap, EveryRowsCountIsItsRunsAndSectorsLieBackToBack) {
    for (int map = 0; map < kSectorMaps; ++map) {
        SCOPED_TRACE(map);
        const auto runs = SectorMapRuns(map);
        const auto sum = std::accumulate(runs.begin(), runs.end(), 0u,
                                         [](std::uint32_t n, const SectorRun& r) { return n + r.count; });
        EXPECT_EQ(sum, static_cast<std::uint32_t>(SectorMapCount(map)));
        const auto seen = Walk(map);
        ASSERT_EQ(seen.size(), sum);
        for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_EQ(seen[i].addr, seen[i - 1].addr + seen[i - 1].size);
    }
    EXPECT_EQ(SectorMapCount(18), 4126);
    const auto top = Walk(33);
    EXPECT_EQ(top.back().addr, 0x2000000u - 0x1000);  // a 32 MB part with 4 KB sectors at both ends
}

TEST(SectorMap, ACallbackFailureStopsTheWalkAndTheOpIsHandedOn) {
    int calls = 0;
    EXPECT_EQ(secmap.ForEachOp(
                  3,
                  [&](int sector, const CSectorMap&, int op) {
                      EXPECT_EQ(op, 2);
                      ++calls;
                      return sector == 4 ? 3 : 1;
                  },
                  2),
              -1);
    EXPECT_EQ(calls, 5);
}

TEST(SectorMap, WalksTheBootBlockLayoutsOfTheParallelFlash) {
    const SectorLayout* layout = SectorLayoutOf(2);
    ASSERT_NE(layout, nullptr);
    std::vector<std::uint32_t> starts;
    secmap.ForEach(layout->sectors, [&](int, const CSectorMap& w) {
        starts.push_back(w.Addr);
        return 1;
    });
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 0x4000, 0x6000, 0x8000, 0x10000, 0x20000, 0x30000}));
}

TEST(SectorMap, TheSectorLoopWalksPairListsTheSameWay) {
    const SectorPair pairs[] = {{4, 2}, {64, 2}, {0, 0}, {8, 5}};
    std::vector<std::uint32_t> starts;
    auto collect = [&](std::uint32_t a) {
        starts.push_back(a);
        return 1;
    };
    EXPECT_EQ(ForEachSector(pairs, 0, collect, false), 1);
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 0x1000, 0x2000, 0x12000})) << "the list ends at its zero pair";
    starts.clear();
    EXPECT_EQ(ForEachSector(pairs, 3, collect, false), 1);
    EXPECT_EQ(starts.size(), 3u);
    EXPECT_EQ(ForEachSector(
                  pairs, 0, [](std::uint32_t a) { return a == 0x2000 ? 3 : 1; }, false),
              3);
}

}  // namespace
}  // namespace fennick
