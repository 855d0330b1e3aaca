#include "catalogue/device_list_file.h"

#include <gtest/gtest.h>

namespace fennick {
namespace {

DeviceEntry Entry(std::uint8_t mfg, const char* name, std::uint16_t models, std::int16_t kind = kKindMemory) {
    DeviceEntry e;
    e.Mfg = mfg;
    e.Name = name;
    e.Models = models;
    e.Kind = kind;
    return e;
}

TEST(DeviceListFile, EveryDeviceOfTheModelSortedWithoutCase) {
    const std::vector<DeviceEntry> list = {
        Entry(5, "AT89C51", 0x08, kKindMcu), Entry(2, "am27c256", 0x08), Entry(2, "AM27C010", 0x08),
        Entry(5, "AT28C64", 0x20),  // another model's
    };
    const auto lines = DeviceListLines(list, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "AMD                       AM27C010                    DIP8       ");
    EXPECT_EQ(lines[1].substr(26, 8), "am27c256");
    EXPECT_EQ(lines[2].substr(0, 5), "ATMEL");

    const std::string text = DeviceListText(lines, "Yorvane", "28.12.26");
    const std::string rule(93, '-');
    EXPECT_EQ(text, "**\n** BRACKWATER Yorvane device list (28.12.26)\n**\n" + rule +
                        "\nManufacturer              Device Name                 Package    Adapter\n" + rule + "\n" +
                        lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + rule + "\n");
    EXPECT_EQ(DeviceListFileName("Yorvane"), "Yorvane_DeviceList.txt");
}

}  // namespace
}  // namespace fennick
