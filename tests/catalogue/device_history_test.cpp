#include "catalogue/device_history.h"

#include <gtest/gtest.h>

#include "core/sv_fields.h"

namespace fennick {
namespace {

DeviceEntry Named(const std::string& name, std::uint16_t algo) {
    DeviceEntry e;
    e.Name = name;
    e.Algo = algo;
    e.Models = 0x01;
    e.Size = 0x1234;
    return e;
}

std::vector<std::string> Names(const SvImage& img) {
    std::vector<std::string> names;
    for (int k = 0; k < HistoryCount(img); ++k) names.push_back(HistoryEntry(k, img).Name);
    return names;
}

TEST(DeviceHistory, KeepsTheNineteenNewestAndStoresRepeats) {
    SvImage img;
    for (int i = 0; i < 20; ++i) AddDevHistory(Named("D" + std::to_string(i), i), "D" + std::to_string(i), img);
    ASSERT_EQ(HistoryCount(img), 19);
    EXPECT_EQ(HistoryEntry(0, img).Name, "D1");
    EXPECT_EQ(HistoryEntry(18, img).Name, "D19");
    EXPECT_EQ(HistoryEntry(18, img).Algo, 19);
    EXPECT_EQ(HistoryEntry(18, img).Size, 0x1234u);
    AddDevHistory(Named("D19", 19), "D19", img);
    EXPECT_EQ(HistoryEntry(17, img).Name, "D19");
    EXPECT_EQ(HistoryEntry(18, img).Name, "D19");
}

TEST(DeviceHistory, ChoosingARowMovesItToTheNewestPlace) {
    SvImage img;
    for (const char* n : {"A", "B", "C", "D"}) AddDevHistory(Named(n, 1), n, img);
    MoveHistoryToNewest(3, img);
    EXPECT_EQ(Names(img), (std::vector<std::string>{"A", "B", "C", "D"}));
    MoveHistoryToNewest(0, img);
    EXPECT_EQ(Names(img), (std::vector<std::string>{"B", "C", "D", "A"}));
    MoveHistoryToNewest(1, img);
    EXPECT_EQ(Names(img), (std::vector<std::string>{"B", "D", "A", "C"}));
    MoveHistoryToNewest(7, img);  // outside: nothing moves
    EXPECT_EQ(Names(img), (std::vector<std::string>{"B", "D", "A", "C"}));
}

TEST(DeviceHistory, StoredValuesAreCheckedOnLoad) {
    SvImage img;
    // A count beyond the slots is no history at all, and the next selection starts it afresh.
    svSelDevByHistoryMax.Set(200, img);
    EXPECT_EQ(HistoryCount(img), 0);
    AddDevHistory(Named("N", 1), "N", img);
    EXPECT_EQ(Names(img), std::vector<std::string>{"N"});

    // A long name is stored cut to the slot's 49 characters, and a name without
    // its terminator reads as no more than those.
    const std::string longName(60, 'Q');
    AddDevHistory(Named(longName, 1), longName, img);
    EXPECT_EQ(HistoryEntry(1, img).Name, std::string(49, 'Q'));
    auto slot = HistorySlot(1).Get(img);
    std::fill(slot.begin() + kHistoryNameOffset, slot.end(), 'Z');
    EXPECT_EQ(HistoryEntry(1, img).Name, std::string(49, 'Z'));
}

}  // namespace
}  // namespace fennick
