#include "catalogue/device_filter.h"

#include <gtest/gtest.h>

#include <chrono>

#include "catalogue/catalogue_search.h"

namespace fennick {
namespace {

TEST(SearchText, CharactersMatchInOrderAndBlanksMatchAtOnce) {
    struct Case {
        const char* formed;
        const char* search;
        bool match;
    } cases[] = {
        {"ATMELAT28C64", "AT28 64", true},
        {"ATMELAT28C64", "64AT", false},
        {"ATMELAT28C64", "", true},
        {"ATMELAT28C64", "   ", true},
        {"ATMELAT28C64", "L2", true},
        // 'E' occurs only before the cursor once "T2" has matched.
        {"ATMELAT28C64", "T2E", false},
        // A blank after the text is used up matches nothing.
        {"AT", "AT ", false},
        {"", " ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesSearch(c.formed, c.search), c.match) << c.formed << " / " << c.search;
}

DeviceEntry Entry(std::uint16_t models, std::uint16_t algo, int busEngine = 0) {
    DeviceEntry e;
    e.Models = models;
    e.Algo = algo;
    e.NeedsBusEngine = busEngine;
    e.Name = "X";
    return e;
}

TEST(ModelFilter, OffersEntriesByModelBitAndSupport) {
    struct Case {
        int model;
        DeviceEntry entry;
        bool shown;
    } cases[] = {
        {8, Entry(0x01, 13), false},                                  // bus-engine model refuses algorithm 13
        {9, Entry(0x01, 12), true},     {10, Entry(0x01, 13), true},  // model 10 applies neither rule
        {4, Entry(0x01, 12, 1), false},                               // needs the bus engine
        {7, Entry(0x02, 12, 1), false}, {0, Entry(0x08, 12, 1), true}, {1, Entry(0x20, 13), true},
        {3, Entry(0x40, 13), true},     {5, Entry(0x01, 12), false},  // no common bit
        {4, Entry(0x00, 12), false},                                  // empty record
        {6, Entry(0x04, 12), true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDevShownOn(c.entry, c.model), c.shown) << "model " << c.model;
}

TEST(DeviceType, ChoicesAcceptTheirKind) {
    EXPECT_TRUE(MatchesDeviceType(kKindRam, kTypeAll));
    EXPECT_TRUE(MatchesDeviceType(kKindMemory, kTypeMemory));
    EXPECT_FALSE(MatchesDeviceType(kKindMcu, kTypeMemory));
    EXPECT_TRUE(MatchesDeviceType(kKindFuseMap, kTypeFuseMap));
    EXPECT_TRUE(MatchesDeviceType(kKindProm, kTypeProm));
    EXPECT_TRUE(MatchesDeviceType(kKindRam, kTypeRam));
    EXPECT_EQ(DeviceTypeChoiceCount(1), 5);
    EXPECT_EQ(DeviceTypeChoiceCount(0), 6);
    EXPECT_EQ(DeviceTypeChoiceCount(8), 6);
}

std::vector<DeviceEntry> BigCatalogue() {
    std::vector<DeviceEntry> list(25000);
    for (int i = 0; i < 25000; ++i) {
        DeviceEntry& e = list[i];
        e.Kind = static_cast<std::int16_t>(i % 5);
        e.Models = 0x01 | 0x08;
        e.Mfg = static_cast<std::uint8_t>(i % 139);
        e.Algo = static_cast<std::uint16_t>(i % 600);
        e.Name = "DEV" + std::to_string(i) + (i % 3 ? "C64" : "F512");
    }
    return list;
}

TEST(CatalogueSearch, GroupsByManufacturerAndCounts) {
    std::vector<DeviceEntry> list = BigCatalogue();
    list[10].Kind = kKindEndMark;  // the scan stops here
    CatalogueSearch search(list, 0);
    auto found = search.Manufacturers("", kTypeAll);
    EXPECT_EQ(found.scanned, 10);
    EXPECT_EQ(found.matched, 10);
    EXPECT_EQ(found.mfgs, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(search.Devices(3, "dev3", kTypeAll), std::vector<int>{3});
    EXPECT_TRUE(search.Devices(4, "f512", kTypeAll).empty());  // DEV4C64
    EXPECT_EQ(search.Devices(3, "f512", kTypeAll), std::vector<int>{3});
    EXPECT_TRUE(search.Devices(3, "", kTypeMemory).empty());  // entry 3 is a PROM
}

TEST(CatalogueSearch, FilteringTwentyFiveThousandEntriesTakesMilliseconds) {
    const std::vector<DeviceEntry> list = BigCatalogue();
    CatalogueSearch search(list, 4);
    using Clock = std::chrono::steady_clock;
    auto best = Clock::duration::max();
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        auto found = search.Manufacturers("de 12 c6", kTypeAll);
        auto rows = search.Devices(found.mfgs.empty() ? 0 : found.mfgs.front(), "de 12 c6", kTypeMcu);
        best = std::min(best, Clock::now() - start);
        EXPECT_GT(found.matched, 0);
    }
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(best).count(), 15);
}

}  // namespace
}  // namespace fennick
