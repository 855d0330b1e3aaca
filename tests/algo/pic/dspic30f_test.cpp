// dsPIC30F by in-circuit serial programming on the simulated programmers: a
// dsPIC30F2010 in its socket, taken through the sequencer's commands on a
// direct and on a queued model.
#include "algo/pic/dspic30f.h"

#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "algo/pic/dspic_six.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kProgBytes = 0x4000, kUnitId = 0x1000B80, kEeprom = 0xFFF800, kEepromBytes = 2048;

std::uint8_t ProgByte(std::uint32_t a) { return a % 4 == 3 ? 0 : static_cast<std::uint8_t>(a * 7 + (a >> 8) + 1); }

class DsPic30 : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        const DeviceEntry* dev = FindDevice("dsPIC30F2010");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        svDsPic30Areas.Set(3);
    }
    void TearDown() override {
        svDsPic30Areas.Set(0);
        FamilyBench::TearDown();
    }
    static void SetConfig(const std::array<std::uint16_t, 7>& v) {
        for (std::uint32_t i = 0; i < 7; ++i) {
            SetBufByte(kPic30FCfgBuf + 4 * i, static_cast<std::uint8_t>(v[i]));
            SetBufByte(kPic30FCfgBuf + 4 * i + 1, static_cast<std::uint8_t>(v[i] >> 8));
        }
    }
    static std::uint16_t Config(std::uint32_t i) {
        return static_cast<std::uint16_t>(GetBufByte(kPic30FCfgBuf + 4 * i) | GetBufByte(kPic30FCfgBuf + 4 * i + 1)
                                                                                  << 8);
    }
    static void FillImage() {
        for (std::uint32_t a = 0; a < kProgBytes; ++a) SetBufByte(a, ProgByte(a));
        for (std::uint32_t i = 0; i < 128; ++i)
            SetBufByte(kUnitId + i, i % 4 == 3 ? 0 : static_cast<std::uint8_t>(0x40 + i));
        for (std::uint32_t i = 0; i < kEepromBytes; ++i)
            SetBufByte(kEeprom + i, i % 4 >= 2 ? 0 : static_cast<std::uint8_t>(i * 3 + 5));
        SetConfig({0xC10F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003});
    }
    static void ClearImage() {
        for (std::uint32_t a = 0; a < kProgBytes; ++a) SetBufByte(a, 0);
        for (std::uint32_t i = 0; i < 128; ++i) SetBufByte(kUnitId + i, 0);
        for (std::uint32_t i = 0; i < kEepromBytes; ++i) SetBufByte(kEeprom + i, 0);
        SetConfig({});
    }
};

TEST_P(DsPic30, ProgramSecurityAndReadBringBackEveryArea) {
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    std::vector<std::uint8_t> image;
    for (std::uint32_t a = 0; a < kProgBytes; ++a) image.push_back(ProgByte(a));
    EXPECT_EQ(Chip(), image);

    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < kProgBytes; ++a) ASSERT_EQ(GetBufByte(a), ProgByte(a)) << a;
    for (std::uint32_t i = 0; i < 128; ++i)
        ASSERT_EQ(GetBufByte(kUnitId + i), i % 4 == 3 ? 0 : 0x40 + i) << "unit ID " << i;
    for (std::uint32_t i = 0; i < kEepromBytes; ++i)
        ASSERT_EQ(GetBufByte(kEeprom + i), i % 4 >= 2 ? 0 : static_cast<std::uint8_t>(i * 3 + 5)) << "EEPROM " << i;
    EXPECT_EQ(Config(0), 0xC10F);
    EXPECT_EQ(Config(6), 0xC003);
}

// The configuration that Read stores is the chip's, whatever an earlier
// identifier read or write left behind.
TEST_P(DsPic30, ReadStoresTheConfigurationOfTheChipInTheSocket) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (int i = 0; i < 9; ++i) OptBuf16[i] = 0x1234;
    ClearImage();
    svDsPic30Areas.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(Config(i), Pic30FCfgDefaults[i]) << i;
    EXPECT_EQ(GetBufByte(kUnitId), 0) << "the unit-ID area is left out";
}

TEST_P(DsPic30, ACodeProtectedPartReadsZeroUntilErased) {
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetConfig({0xC10F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0005, 0xC003});  // GCP clear
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_NE(Run(kCmdVerify), 1);
    svDsPic30Areas.Set(0);
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(GetBufByte(0), 0);
    EXPECT_EQ(GetBufByte(1), 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees the part";
}

TEST_P(DsPic30, TheIdentifierComesFromThePart) {
    IdRd = IdRd2 = 0;
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd2, 0x0040);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(DsPic30, APackageWithoutPinsIsRefusedUnpowered) {
    CurDev.PinStyle = 6;  // a 24-pin memory row
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    trace->Clear();
    for (const auto& op : {CurAlgoOps.Program, CurAlgoOps.Erase, CurAlgoOps.Security, CurAlgoOps.ReadId})
        EXPECT_EQ(op(), -1);
    EXPECT_TRUE(ui.LogHas("Pin define is incorrect!")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text;
}

INSTANTIATE_TEST_SUITE_P(Models, DsPic30, ::testing::Values(0, 4));

TEST(SixPacking, FourInstructionsRoundTripThroughSixWords) {
    std::array<std::uint8_t, 16> in{};
    for (std::size_t i = 0; i < 16; ++i) in[i] = i % 4 == 3 ? 0 : static_cast<std::uint8_t>(0x11 * (i + 1));
    const auto w = PackFour(in);
    EXPECT_EQ(w[0], 0x2211);  // low word of the first instruction
    EXPECT_EQ(w[1], 0x7733);  // upper bytes of the first two
    std::array<std::uint8_t, 16> out{};
    UnpackFour(w, out);
    EXPECT_EQ(out, in);
}

}  // namespace
}  // namespace fennick::test
