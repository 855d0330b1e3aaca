#include "algo/serial/classic/two_wire_wpr.h"

#include <gtest/gtest.h>

#include "algo/serial/classic/eeprom_settings.h"
#include "hw/family_bench.h"
#include "hw/usb/usb_transport.h"

namespace fennick::test {
namespace {

// The write-protect-register EEPROMs through the sequencer, on a parallel-port
// model (every call at once) and a queued USB model.
struct Case {
    const char* device;
    int model;
};

class TwoWireWpr : public FamilyBench, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ASSERT_TRUE(Use(*FindDevice(GetParam().device), GetParam().model)) << ui.LogText();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    std::uint8_t& Reg() { return Chip().back(); }
    // As the option form's button runs it, outside an operation.
    int ReadRegister() {
        if (!LptDirect && !UsbHandle) USB_Func.Open();
        return CurDev.Algo == kAlgoWpr14 ? RdProtReg24xxx_14() : RdProtReg24xxx_16();
    }
    void SetFields(int bp, int wpen) {
        (CurDev.Algo == kAlgoWpr14 ? svWpr14BlockProtect : svWpr16BlockProtect).Set(static_cast<std::uint8_t>(bp));
        (CurDev.Algo == kAlgoWpr14 ? svWpr14Wpen : svWpr16Wpen).Set(static_cast<std::uint8_t>(wpen));
    }
    int Bp() const { return (CurDev.Algo == kAlgoWpr14 ? svWpr14BlockProtect : svWpr16BlockProtect).Get(); }
    int Wpen() const { return (CurDev.Algo == kAlgoWpr14 ? svWpr14Wpen : svWpr16Wpen).Get(); }
};

TEST_P(TwoWireWpr, ProgramsAndReadsARangeThatStartsInsideAPage) {
    Range(0x1F5, 0x243);
    for (std::uint32_t a = 0; a < 0x300; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 11 + 7);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(Chip()[0x1F4], 0xFF);
    EXPECT_EQ(Chip()[0x1F5], Buffer8[0x1F5]);
    EXPECT_EQ(Chip()[0x243], Buffer8[0x243]);
    EXPECT_EQ(Chip()[0x244], 0xFF) << "the last page stops at ChipEnd";
    for (std::uint32_t a = 0; a < 0x300; ++a) Buffer8[a] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x1F5], static_cast<std::uint8_t>(0x1F5 * 11 + 7));
    EXPECT_EQ(Buffer8[0x243], static_cast<std::uint8_t>(0x243 * 11 + 7));
}

TEST_P(TwoWireWpr, TheRegisterGoesFromTheSettingsToThePartAndBack) {
    SetFields(2, 0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Reg() & 0x98, 0x10);
    SetFields(0, 1);
    ASSERT_EQ(ReadRegister(), 1) << ui.LogText();
    EXPECT_EQ(Bp(), 2);
    EXPECT_EQ(Wpen(), 0);
    EXPECT_TRUE(ui.LogHas(" Protect Register : 1")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());

    // The upper half refuses to program: the verify says so.
    const std::uint32_t half = CurDev.Size / 2;
    Range(half - 0x10, half + 0x0F);
    for (std::uint32_t a = half - 0x10; a <= half + 0x0F; ++a) Buffer8[a] = 0x33;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[half - 1], 0x33);
    EXPECT_EQ(Chip()[half], 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Parts, TwoWireWpr,
                         ::testing::Values(Case{"X24165", 0}, Case{"X24165", 8}, Case{"X24325", 0},
                                           Case{"X24645", 4}, Case{"X24645", 0}),
                         [](const auto& info) {
                             return std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                         });

}  // namespace
}  // namespace fennick::test
