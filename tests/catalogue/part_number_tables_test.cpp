#include "catalogue/part_number_tables.h"

#include <gtest/gtest.h>

namespace fennick {
namespace {

TEST(PartNumberTables, GroupsOfTheCatalogueTable) {
    DeviceEntry e;
    e.Algo = 12;
    const auto groups = ParsePartNumberTable(PartNumberTableFor(e));
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].code, "X24C44");
    EXPECT_EQ(groups[1].title, "Package Type");
    EXPECT_EQ(groups[1].lines.size(), 3u);
    EXPECT_EQ(groups[3].code, "-V");

    // Tables that depend on the manufacturer.
    e.Algo = 4;
    e.Mfg = 2;
    EXPECT_EQ(ParsePartNumberTable(PartNumberTableFor(e)).front().code, "AM");
    e.Mfg = 49;
    EXPECT_EQ(ParsePartNumberTable(PartNumberTableFor(e)).front().code, "M27");
    e.Mfg = 5;
    EXPECT_TRUE(PartNumberTableFor(e).empty());
}

// The bipolar fuse PROMs' note: device types and package codes as given;
// the temperature ranges have no lines of theirs, so that group keeps its
// title only and no line is made up for it.
TEST(PartNumberTables, TheFusePromNoteKeepsTheTemperatureGroupWithoutLines) {
    DeviceEntry e;
    e.Algo = 574;
    const auto groups = ParsePartNumberTable(PartNumberTableFor(e));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].code, "XXXXX");
    EXPECT_EQ(groups[0].lines, (std::vector<std::string>{"93427 : 256x4 PROM", "93436 : 512x4 PROM"}));
    EXPECT_EQ(groups[1].title, "Package Code:");
    EXPECT_EQ(groups[1].lines.size(), 3u);
    EXPECT_EQ(groups[2].code, "C");
    EXPECT_EQ(groups[2].title, "Temperature Range Code:");
    EXPECT_TRUE(groups[2].lines.empty());
}

TEST(PartNumberTables, FamilyTablesAndLimits) {
    static std::vector<const char*> big;
    big.clear();
    for (int g = 0; g < 35; ++g) {
        big.push_back("@X");
        big.push_back("Title");
        for (int l = 0; l < 40; ++l) big.push_back("line");
    }
    big.push_back(nullptr);
    SetDeviceModelInfo([](int algo, std::string_view name) {
        return algo == 411 && name.find("MX30") != std::string_view::npos ? PartNumberTable(big) : PartNumberTable{};
    });
    DeviceEntry e;
    e.Algo = 411;
    e.Name = "MX25L";
    EXPECT_TRUE(ParsePartNumberTable(PartNumberTableFor(e)).empty());
    e.Name = "MX30LF1G";
    const auto groups = ParsePartNumberTable(PartNumberTableFor(e));
    EXPECT_EQ(groups.size(), 30u);
    EXPECT_EQ(groups.back().lines.size(), 29u);  // the title and 29 lines make 30
    SetDeviceModelInfo(nullptr);
}

}  // namespace
}  // namespace fennick
