// COP8 OTP parts by serial programming on the simulated programmers: the
// code, ECON and the eight further bytes round trip, ECON compared under
// 5Fh, Security from the chip's own ECON and the secured part, the
// manufacturer byte, a stuck bit, and what is refused before any supply.
#include "algo/mcu/cop8_otp.h"

#include <gtest/gtest.h>

#include <vector>

#include "buffer/device_buffer.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

// True when some debug-trace line contains the text.
bool TraceHasIn(const RecordingFrontend& ui, const std::string& text) {
    for (const auto& l : ui.trace)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

class Cop8 : public CatalogueBench {
protected:
    void Part(const char* name) {
        Use(name);
        Range(0, CurDev.Size - 1);
    }
    void Fill(std::uint8_t seed) {
        SetBufPage(0);
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 13 + seed + (i >> 7));
    }
    std::uint32_t Econ() const { return CurDev.Size - 9; }
};

// A fresh part is blank through ECON and the registers; ECON FFh goes in as
// DFh, the verify compares it under 5Fh on both sides, and a read brings
// every byte back.
TEST_P(Cop8, CodeEconAndRegistersRoundTrip) {
    for (const char* name : {"COP8SAA7", "COP8SAC7"}) {
        SCOPED_TRACE(name);
        Part(name);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        Fill(3);
        Buffer8[Econ()] = 0xFF;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(TraceHasIn(ui, "PgmCOP8() pgm_d:DF")) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < Econ(); ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
        const std::vector<std::uint8_t> image(Buffer8, Buffer8 + CurDev.Size);
        std::fill(Buffer8, Buffer8 + CurDev.Size, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas(" ECON:DFh")) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) {
            if (a != Econ()) {
                ASSERT_EQ(Buffer8[a], image[a]) << a;
            }
        }
        EXPECT_EQ(Buffer8[Econ()], 0xDF & kCop8EconMask);
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
}

// Security takes ECON from the part in its own power cycle (no ReadId ran),
// adds A0h; the secured part reads FFh, and the next operation after a
// ReadId warns of it; the secured code can no longer be programmed.
TEST_P(Cop8, SecurityUsesTheChipsEconAndSecures) {
    Part("COP8SAA7");
    Fill(1);
    Buffer8[Econ()] = 0x03;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part still read back";
    EXPECT_TRUE(TraceHasIn(ui, "COP8Econ:A3")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
    // The secured code takes no more programming: no byte signals done.
    const std::vector<std::uint8_t> before(Chip().begin(), Chip().end());
    Fill(0x5A);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(std::vector<std::uint8_t>(Chip().begin(), Chip().end()), before);
}

TEST_P(Cop8, ManufacturerByte20hReadsAsZero) {
    Part("COP8SAC7");
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();  // the identifier check passes with 0
    EXPECT_EQ(IdRd, 0);
    EXPECT_EQ(IdRd2, 0xC7);
    EXPECT_TRUE(TraceHasIn(ui, "MfgIdRd:20, DevIdRd:C7")) << ui.LogText();
}

TEST_P(Cop8, AStuckBitFailsTheVerifyAtItsAddress) {
    Part("COP8SAA7");
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + CurDev.Size, 0);
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
}

// The part counts from 0: a range above it, a package without a pin map
// and a range past the device are refused with nothing switched on.
TEST_P(Cop8, RefusedBeforeAnySupply) {
    Part("COP8SAA7");
    struct Case {
        std::uint32_t first, last;
        int pinStyle;
        const char* text;
    };
    for (const Case& c : {Case{0x10, 0x408, 262, "must start at 0"}, Case{0, 0x408, 6, "Wrong setting!"},
                          Case{0, 0x500, 262, "Wrong setting!"}}) {
        Range(c.first, c.last);
        CurDev.PinStyle = c.pinStyle;
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Cop8, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
