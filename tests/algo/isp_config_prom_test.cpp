// The JTAG in-system configuration PROMs on simulated programmers: a
// catalogue device, its chip model in the socket, the sequencer's
// operations end to end.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 29 + (a >> 7)) ^ 0xA5); }

class IspConfigProm : public CatalogueBench {
protected:
    void SetUserCode(std::array<std::uint8_t, 4> u) { std::copy(u.begin(), u.end(), svIspPromUserCode.Get().begin()); }
    std::array<std::uint8_t, 4> UserCode() {
        std::array<std::uint8_t, 4> u{};
        const auto s = svIspPromUserCode.Get();
        std::copy(s.begin(), s.end(), u.begin());
        return u;
    }
};

// Both programming methods (fixed waits on the 18V parts, status polling on
// the serial platform flash), a range that starts and ends inside pages, and
// the user code and configuration back through a read.
TEST_P(IspConfigProm, ProgramsARangeInsidePagesAndReadsItBackWithTheRegisters) {
    for (const char* name : {"XC18V01", "XCF01S"}) {
        SCOPED_TRACE(name);
        Use(name);
        Range(0, CurDev.Size - 1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Range(0x3F1, 0x812);  // pages of 256 and 512 bytes both start inside one
        for (std::uint32_t a = 0; a < 0x1000; ++a) Buffer8[a] = Pattern(a);
        SetUserCode({'F', 'N', 'K', '1'});
        svIspPromConfig.Set(0x00);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a : {0x3F1u, 0x400u, 0x600u, 0x812u}) EXPECT_EQ(Chip()[a], Pattern(a)) << a;
        EXPECT_EQ(Chip()[0x3F0], 0xFF) << "a cell before the range is not programmed";
        EXPECT_EQ(Chip()[0x813], 0xFF) << "nor one after it";

        std::fill(Buffer8, Buffer8 + 0x1000, 0);
        SetUserCode({0, 0, 0, 0});
        svIspPromConfig.Set(0xFF);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(Buffer8[0x3F1], Pattern(0x3F1));
        EXPECT_EQ(Buffer8[0x812], Pattern(0x812));
        EXPECT_EQ(UserCode(), (std::array<std::uint8_t, 4>{'F', 'N', 'K', '1'}));
        EXPECT_EQ(svIspPromConfig.Get(), 0x04) << "user bits programmed to 0 where the part has them, bit 2 kept";
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// A blank check also needs the user code erased; a verify compares only
// the configuration bits the user sets.
TEST_P(IspConfigProm, BlankCheckCoversTheUserCodeAndVerifyTheUserBits) {
    Use("XC18V01");
    Range(0, CurDev.Size - 1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();

    Range(0, 0xFF);
    std::fill(Buffer8, Buffer8 + 0x100, 0xFF);  // the array stays blank
    SetUserCode({0x12, 0xFF, 0xFF, 0xFF});
    svIspPromConfig.Set(0xFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "the array is blank, the user code is not";

    svIspPromConfig.Set(0x00);  // the user bit of this part (0x02) differs from the chip
    EXPECT_EQ(Run(kCmdVerify), -1);
    svIspPromConfig.Set(0xFA);  // only bits outside the mask differ
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Security read-protects the part; every access but erase is then refused
// before it reads anything, and erase brings it back.
TEST_P(IspConfigProm, ASecuredPartRefusesAccessUntilErased) {
    Use("XCF02S");
    Range(0, 0x1FF);
    for (std::uint32_t a = 0; a < 0x200; ++a) Buffer8[a] = Pattern(a);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas(" Device secured!")) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// A package the family has no JTAG pins for fails before any supply.
TEST_P(IspConfigProm, AnUnknownPackageFailsUnpowered) {
    DeviceEntry dev = *FindDevice("XC18V01");
    dev.PinStyle = 12;  // DIP28: the family has no JTAG pins for 28 pins
    ASSERT_TRUE(FamilyBench::Use(dev, GetParam())) << ui.LogText();
    Range(0, 0xFF);
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_THAT(ui.trace, ::testing::Contains("Wrong pin info"));
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text << " " << e.a << " switched on";
}

INSTANTIATE_TEST_SUITE_P(Models, IspConfigProm, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
