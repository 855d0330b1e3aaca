#include "catalogue/device_text.h"

#include <gtest/gtest.h>

namespace fennick {
namespace {

TEST(DeviceText, VoltsAndPulses) {
    EXPECT_EQ(FormatVolt(1205), "12.05V");
    EXPECT_EQ(FormatVolt(500), "5.00V");
    EXPECT_EQ(FormatVolt(5), "0.05V");
    EXPECT_EQ(FormatVolt(0), "None");
    EXPECT_EQ(FormatPulse(100), "100us");
    EXPECT_EQ(FormatPulse(999), "999us");
    EXPECT_EQ(FormatPulse(1000), "1ms");
    EXPECT_EQ(FormatPulse(25000), "25ms");
    EXPECT_EQ(FormatPulse(0), "None");
}

TEST(DeviceText, RowsOutsideTheTablesReadEmpty) {
    EXPECT_EQ(MfgNameText(5), "ATMEL");
    EXPECT_EQ(MfgNameText(138), "INTERSIL");
    EXPECT_EQ(MfgNameText(139), "");
    EXPECT_EQ(MfgNameText(-1), "");
    EXPECT_EQ(PackageText(0), "DIP8");
    EXPECT_EQ(PackageTextSpaced(0), "DIP 8");
    EXPECT_EQ(PackageText(-1), "");
    EXPECT_EQ(PackageText(30000), "");
    EXPECT_EQ(AdapterTextOrNone(0), "None");
    EXPECT_EQ(AdapterTextOrNone(60000), "");
    EXPECT_EQ(MethodName(7), "Polling");
    EXPECT_EQ(MethodName(17), "Toggle");
    EXPECT_EQ(MethodName(19), "");
}

TEST(DeviceText, DescriptionOfAMemoryAndOfAFuseMapDevice) {
    DeviceEntry mem;
    mem.Mfg = 5;
    mem.Name = "AT28C64";
    mem.Size = 0x2000;
    mem.DataWidth = 8;
    mem.MfgId = 0x1F;
    mem.PollMode = 7;
    mem.Vccp = 500;
    mem.Tpwp = 25000;
    EXPECT_EQ(DeviceDescription(mem),
              "Manufacturer:ATMEL, Device name:AT28C64\n"
              "Package Info.:DIP8, Organization:2000h x 8 bit, Adapter name:None, Manufacturer ID.:001F, "
              "Device ID.:None, Algorithm:Polling, Vcc pin(s):8, Gnd pin(s):4, Vpp pin:None, Vccp:5.00V, "
              "Vpp:None, Tpwp:25ms");

    DeviceEntry pld;
    pld.Kind = kKindFuseMap;
    pld.Mfg = 29;
    pld.Name = "GAL16V8";
    pld.Size = 2194;
    EXPECT_EQ(DeviceDescription(pld),
              "Manufacturer:LATTICE, Device name:GAL16V8\n"
              "Package Info.:DIP8, Device size:2194, Adapter name:None, Product term:Unknown, Vcc pin:8, "
              "Gnd pin:4");
    EXPECT_EQ(OrganisationText(pld), "2194 bit");
}

}  // namespace
}  // namespace fennick
