// The 1-Wire EEPROM family on a simulated USB programmer, through the
// catalogue and the sequencer.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class OneWireEeprom : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        svInsertTest.Set(0);
        svIdCheck.Set(1);
        PrcStr.Mask = 1;
        svAreaMask583.Set(1);
    }
    void Use(const std::string& name, bool empty = false) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, 8, empty)) << ui.LogText();
        PrcStr.Mask = 1;
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
};

// Rows that the range covers only in part keep their other bytes; a read
// of the whole map stores the ROM identifier above it.
TEST_F(OneWireEeprom, ProgramsARangeInsideRowsAndReadsTheMapWithTheIdentifier) {
    Use("DS2431");
    std::fill(Chip().begin(), Chip().begin() + 0x80, 0x11);
    Range(0x0B, 0x2C);
    for (std::uint32_t a = 0; a < 0x80; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0x5A));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x0A], 0x11) << "the byte before the range, in the range's first row";
    EXPECT_EQ(Chip()[0x0B], 0x0B ^ 0x5A);
    EXPECT_EQ(Chip()[0x2C], 0x2C ^ 0x5A);
    EXPECT_EQ(Chip()[0x2D], 0x11) << "the byte after the range, in its last row";

    Range(0, CurDev.Size - 1);
    for (std::uint32_t a = 0; a < 0x110; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x0B), 0x0B ^ 0x5A);
    EXPECT_EQ(GetBufByte(0x85), 0x55) << "the factory byte of the register page";
    EXPECT_EQ(GetBufByte(0x100), 0x2D) << "the ROM identifier's family code at 256";
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The line is the part's supply, and the 3.3 V DS2433 runs on up to 6 V: only
// the level the programmer sets shows a wrong one.
TEST_F(OneWireEeprom, TheLineCarriesThePartsOwnSupply) {
    Use("DS2433");
    Range(0, 0x1F);
    for (std::uint32_t a = 0; a < 0x20; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    int topMv = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Supply) topMv = std::max(topMv, e.b);
    EXPECT_NEAR(topMv, pg.Vccp * 10, 100);
    EXPECT_EQ(Chip()[0x1F], 0x1F);
}

// An empty socket answers no reset: every entry fails, unpowered.
TEST_F(OneWireEeprom, AnEmptySocketFailsEveryEntry) {
    Use("DS2433", true);
    Range(0, 0x1FF);
    svIdCheck.Set(0);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.trace, ::testing::Contains("ERROR! Presence fail!"));
    EXPECT_FALSE(ui.LogHas("Read ok.")) << ui.LogText();
}

// An identifier whose CRC does not match is a bad contact or a second part
// on the line: read and verify fail, unpowered.
TEST_F(OneWireEeprom, ABadRomCrcFailsTheOperations) {
    Use("DS2431");
    Range(0, CurDev.Size - 1);
    svIdCheck.Set(0);
    faults->wrongId = true;
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(ui.trace, ::testing::Contains("ERROR! CRC not matched!"));
    EXPECT_FALSE(ui.LogHas("Read ok.")) << ui.LogText();
}

// The catalogue has every part twice, under both makers, in table order.
TEST_F(OneWireEeprom, EveryPartIsListedUnderBothMakers) {
    std::vector<std::string> names;
    for (const auto& e : DeviceList)
        if (e.Algo == 583) names.push_back(e.Name);
    const std::vector<std::string> one{"DS2433", "DS2433", "DS24B33", "DS28EC20", "DS2431", "DS28E07"};
    std::vector<std::string> both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(names, both);
}

}  // namespace
}  // namespace fennick::test
