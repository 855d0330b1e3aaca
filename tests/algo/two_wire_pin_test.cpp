#include "algo/serial/classic/two_wire_pin.h"

#include <gtest/gtest.h>

#include "algo/serial/classic/eeprom_settings.h"
#include "engine/wire_bench.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

using Case = PartOnModel;

class TwoWirePin : public PartOnModelBench {};

TEST_P(TwoWirePin, ProgramsAndVerifiesAcrossABlockBoundaryFromInsideABlock) {
    svBlankBeforePgm.Set(0);
    ChipStart = BufStart = 0xF7;
    ChipEnd = BufEnd = 0x20B;
    for (std::uint32_t a = 0; a < 0x420; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 5 + 2);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(Chip()[0x100], Buffer8[0x100]);
    EXPECT_EQ(Chip()[0x200], Buffer8[0x200]);
    Chip()[0x1FF] ^= 1;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:00001FFh")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, TwoWirePin,
                         ::testing::Values(Case{"AT24C16A", 0}, Case{"AT24C16A", 8}),
                         [](const auto& info) {
                             std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The 1 KB part is worked on whole, whatever the range.
class TwoWireXa : public TwoWirePin {};

TEST_P(TwoWireXa, ProgramsAndReadsTheWholeArray) {
    svBlankBeforePgm.Set(0);
    ChipStart = BufStart = 0;
    ChipEnd = 0x3FF;
    BufEnd = 0x41F;
    for (std::uint32_t a = 0; a < 0x420; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 5 + 2);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x000], Buffer8[0x000]);
    EXPECT_EQ(Chip()[0x3FF], Buffer8[0x3FF]);
    Chip()[0x2FF] ^= 1;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:00002FFh")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, TwoWireXa, ::testing::Values(Case{"I2C-1KB-XA32", 0}, Case{"I2C-1KB-XA32", 4}),
                         [](const auto& info) { return "model" + std::to_string(info.param.model); });


class TwoWireTrace : public BufferBench {};

TEST_F(TwoWireTrace, TheThermometerReadsFromChipStartAndChecksItsConfiguration) {
    PinRecorder rec;
    HwFunc.RdVfy8 = [](int) { return 1; };
    ChipStart = 0x10;
    ChipEnd = 0x11;
    svDs426Config.Set(1);
    // Two array bytes, then a configuration byte with bit 0 clear (the
    // listener sees only what the master drives: the part's bytes read high).
    rec.script = std::vector<int>(16, 1);
    for (int i = 0; i < 8; ++i) rec.script.push_back(i == 7 ? 0 : 1);
    EXPECT_EQ(RdDS1624_426(3), -1);
    EXPECT_EQ(ListenTwoWire(rec.changes, 21, 22), "S 90 17 10 S 91 FF FF P S 90 AC S 91 FF P");
}

TEST_F(TwoWireTrace, TheRegisterDeviceIsFoundAtTheFirstAddressThatAnswers) {
    PinRecorder rec;
    ChipStart = 8;
    ChipEnd = 8;
    Buffer8[8] = 0x12;
    Buffer8[9] = 0x34;
    pg.Tpwp = 0;
    // Two addresses stay silent (their read byte answered high), the third answers.
    std::vector<int> s;
    for (int n = 0; n < 2; ++n) {
        s.insert(s.end(), {1, 1, 1});  // no acknowledge of device, register, device + 1
        s.insert(s.end(), 8, 1);          // the byte read
    }
    s.insert(s.end(), {0, 0, 0});
    s.insert(s.end(), 8, 1);
    rec.script = s;
    EXPECT_EQ(PgmRegDev_373(), 1);
    const std::string bus = ListenTwoWire(rec.changes, 27, 28);
    EXPECT_NE(bus.find("S B4 0D S B5"), std::string::npos) << bus;
    EXPECT_NE(bus.find("S B4 08 12 34 P"), std::string::npos) << "register 8 takes two bytes: " << bus;
    EXPECT_EQ(bus.find("S B6"), std::string::npos) << bus;
}

}  // namespace
}  // namespace fennick::test
