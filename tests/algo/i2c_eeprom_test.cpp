#include "algo/serial/i2c_eeprom.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/bus/two_wire.h"
#include "engine/power_scope.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class I2cEeprom : public FamilyBench {
protected:
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
};

TEST_F(I2cEeprom, TheCatalogueHasEveryRowInOrderWithTheSecondMakerOfTheCatalystParts) {
    std::vector<std::string> names;
    for (const auto& e : DeviceList)
        if (e.Algo == kAlgoI2cEeprom && e.AdtNo == 0) names.push_back(e.Name + "/" + std::to_string(e.Mfg));
    const std::vector<std::string> want = {"BR24C01A/76",   "BR24C02/76",     "BR24C04/76",      "BR24C04A/76",
                                           "BR24T02/76",    "BR24T64/76",     "BR24T128/76",     "CAT24C256/8",
                                           "CAT24C256/128", "CAT24FC256/8",   "CAT24FC256/128",  "CAT24WC256/8",
                                           "CAT24WC256/128"};
    EXPECT_EQ(names, want);
    const DeviceEntry* d = FindDevice("BR24T64");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->OpFlags, 0x41E);
    EXPECT_EQ(d->DownNo, 47);
}

// A range that starts and ends inside pages: every cell of it, no other, on
// both USB generations; the read starts at ChipStart.
class I2cEepromRange : public I2cEeprom, public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(I2cEepromRange, ProgramsAndVerifiesARangeInsidePages) {
    const auto [name, model] = GetParam();
    ASSERT_TRUE(Use(*FindDevice(name), model)) << ui.LogText();
    Range(0x0F3, 0x12A);
    for (std::uint32_t a = 0; a < 0x200; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 3 + 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(Chip()[0x0F2], 0xFF);
    EXPECT_EQ(Chip()[0x0F3], Buffer8[0x0F3]);
    EXPECT_EQ(Chip()[0x12A], Buffer8[0x12A]);
    EXPECT_EQ(Chip()[0x12B], 0xFF) << "the last page did not run past ChipEnd";
    // Every row's part is specified up to 5.5 V; the model is harmed only at 6.5 V.
    int topMv = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Supply) topMv = std::max(topMv, e.b);
    EXPECT_GT(topMv, 0);
    EXPECT_LE(topMv, 5500) << "no supply above the parts' operating range";
    Chip()[0x100] = 0x5A;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000100h")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, I2cEepromRange,
                         ::testing::Values(std::pair{"BR24C04", 4}, std::pair{"BR24C04", 8},
                                           std::pair{"CAT24C256", 4}, std::pair{"BR24T64", 8}));

TEST_F(I2cEeprom, TheTwoByteRohmPartsRunAtTheShortBitDelay) {
    for (const auto& [name, delay] : {std::pair{"BR24T128", 2}, std::pair{"BR24T02", 4}, std::pair{"CAT24C256", 4}}) {
        ASSERT_TRUE(Use(*FindDevice(name), 8));
        ASSERT_EQ(Prepare_24xxI2cY2_571(2), 1);
        EXPECT_EQ(i2c.BitDelay, delay) << name;
        i2c.PowerOff();
        PowerDownSocket();
    }
}

TEST_F(I2cEeprom, AnEmptySocketFailsTheVerify) {
    ASSERT_TRUE(Use(*FindDevice("CAT24C256"), 8, true));
    Range(0, 0xFF);
    for (std::uint32_t a = 0; a < 0x100; ++a) Buffer8[a] = static_cast<std::uint8_t>(a);
    EXPECT_NE(Run(kCmdProgram), 1);
}

}  // namespace
}  // namespace fennick::test
