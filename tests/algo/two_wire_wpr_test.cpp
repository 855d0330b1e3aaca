#include "algo/serial/classic/two_wire_wpr.h"

#include <gtest/gtest.h>

#include "algo/serial/classic/eeprom_settings.h"
#include "engine/wire_bench.h"
#include "hw/catalogue_bench.h"
#include "hw/usb/usb_transport.h"

namespace fennick::test {
namespace {

// The write-protect-register EEPROMs through the sequencer, on a parallel-port
// model (every call at once) and a queued USB model.
using Case = PartOnModel;

class TwoWireWpr : public PartOnModelBench {
protected:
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

namespace fennick::test {
namespace {

class TwoWireWprTrace : public BufferBench {
protected:
    void SetUp() override {
        BufferBench::SetUp();
        CurDev.PinStyle = 0;  // DIP8
        CurDev.Size = 0x800;
        pg.Page = 16;
        pg.Tpwp = 0;
    }
    void TearDown() override {
        ResetCurrentDevice();
        SubAlgo = 0;
        ChipStart = ChipEnd = 0;
        BufferBench::TearDown();
    }
};

// The device bytes of a 2 KB part: a page at 0x100, the register at the top
// (written after the enable values, then read back).
TEST_F(TwoWireWprTrace, DeviceBytesFollowTheAddressScheme) {
    struct Case {
        int algo, sub;
        const char* page;      // programming the page at 0x100
        const char* regRead;   // reading the register
    };
    const Case cases[] = {
        {kAlgoWpr14, 0, "S 8E FF 02 S 8E FF 06 S 82 00", "S 8E FF S 8F"},
        {kAlgoWpr14, 1, "S 0E FF 02 S 0E FF 06 S 02 00", "S 0E FF S 0F"},
        // Any other one-byte scheme takes base 0x00, as 1 does.
        {kAlgoWpr14, 3, "S 0E FF 02 S 0E FF 06 S 02 00", "S 0E FF S 0F"},
        {kAlgoWpr16, 1, "S BE FF 02 P S A2 00", "S BE FF S A1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "algorithm " << c.algo << " SubAlgo " << c.sub);
        CurDev.Algo = static_cast<std::uint16_t>(c.algo);
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        {
            PinRecorder rec;
            // Algorithm 16 polls: the part answers at once.
            rec.script = std::vector<int>(64, 0);
            ChipStart = 0x100;
            ChipEnd = 0x10F;
            OpState.Cur = 0x100;
            const int r = c.algo == kAlgoWpr14 ? Pgm24xxx_14() : Pgm24xxx_16();
            EXPECT_EQ(r, 1);
            const std::string bus = ListenTwoWire(rec.changes, 25, 26);
            EXPECT_EQ(bus.substr(0, std::string(c.page).size()), c.page) << bus;
        }
        {
            PinRecorder rec;
            const int r = c.algo == kAlgoWpr14 ? RdProtReg24xxx_14() : RdProtReg24xxx_16();
            EXPECT_EQ(r, 1);
            const std::string bus = ListenTwoWire(rec.changes, 25, 26);
            EXPECT_EQ(bus.substr(0, std::string(c.regRead).size()), c.regRead) << bus;
        }
    }
}

}  // namespace
}  // namespace fennick::test
