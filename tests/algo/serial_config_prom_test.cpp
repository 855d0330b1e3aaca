// The clocked serial configuration PROM on a simulated USB programmer,
// through the catalogue and the sequencer.
#include <gmock/gmock.h>

#include <string>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class SerialConfigProm : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        svInsertTest.Set(1);
        svIdCheck.Set(1);
        const DeviceEntry* dev = FindDevice("XC1765E");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
};

// A range inside the part, blank pages stepped over but not pulsed, the
// reset bit programmed last and then sensed by the read.
TEST_F(SerialConfigProm, ProgramsARangeAndTheResetBitAndReadsThemBack) {
    Range(0x105, 0x1F2);
    for (std::uint32_t a = 0x105; a <= 0x1F2; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3));
    for (std::uint32_t a = 0x140; a < 0x150; ++a) SetBufByte(a, 0xFF);
    svXc17ResetBit.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x104], 0xFF);
    EXPECT_EQ(Chip()[0x105], static_cast<std::uint8_t>(0x105 * 3));
    EXPECT_EQ(Chip()[0x1F2], static_cast<std::uint8_t>(0x1F2 * 3));
    EXPECT_EQ(Chip()[0x1F3], 0xFF);
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();

    svXc17ResetBit.Set(0);
    for (std::uint32_t a = 0x105; a <= 0x1F2; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Reset active low.")) << ui.LogText();
    EXPECT_EQ(svXc17ResetBit.Get(), 1);
    EXPECT_EQ(GetBufByte(0x1F2), static_cast<std::uint8_t>(0x1F2 * 3));
}

// Programming mode is entered on the channel that feeds the package's VPP
// pin: channel 1 for an odd socket pin, 2 for an even one.
TEST_F(SerialConfigProm, EntersProgrammingModeOnTheVppPinsChannel) {
    struct Case {
        std::int16_t package;
        int channel;
    };
    const Case cases[] = {{1, 1} /* DIP8, VPP on 27 */, {881, 2} /* 20 pins, VPP on 32 */,
                          {884, 1} /* 44 pins, VPP on 43 */};
    for (const Case& c : cases) {
        DeviceEntry dev = *FindDevice("XC1765E");
        dev.PinStyle = c.package;
        dev.AdtNo = 0;
        ASSERT_TRUE(Use(dev, 8)) << ui.LogText();
        svInsertTest.Set(0);  // only the DIP8 model sits in the socket
        trace->Clear();
        Run(kCmdRead);
        int top = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && e.a == c.channel) top = std::max(top, e.b);
        EXPECT_GE(top, dev.Vpp * 10 - 100) << "package " << c.package;
    }
}

// A new part reads its default polarity.
TEST_F(SerialConfigProm, ANewPartReportsTheDefaultPolarity) {
    Range(0, 0x1FFF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Reset active high.(default)")) << ui.LogText();
    EXPECT_EQ(svXc17ResetBit.Get(), 0);
}

// The 37LV kind: words from the range's first, the polarity word after the
// array whatever the range's end, and the polarity sensed by the read itself.
TEST_F(SerialConfigProm, The37LvKindProgramsItsPolarityAfterTheArray) {
    const DeviceEntry* dev = FindDevice("37LV65");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    svIdCheck.Set(0);
    svXc17ResetBit34.Set(0);
    Range(0, 0x1FFF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Reset active high.(default)")) << ui.LogText();

    Range(0x21, 0x3E);
    for (std::uint32_t a = 0x21; a <= 0x3E; ++a) SetBufByte(a, static_cast<std::uint8_t>(a + 7));
    svXc17ResetBit34.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x20], 0xFF);
    EXPECT_EQ(Chip()[0x21], 0x28);
    EXPECT_EQ(Chip()[0x3E], 0x45);
    EXPECT_EQ(Chip()[0x3F], 0xFF) << "the range's end is not the polarity word";

    svXc17ResetBit34.Set(0);
    Range(0x21, 0x3E);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Reset active low.")) << ui.LogText();
    EXPECT_EQ(svXc17ResetBit34.Get(), 1);
    EXPECT_EQ(GetBufByte(0x3E), 0x45);
}

}  // namespace
}  // namespace fennick::test
