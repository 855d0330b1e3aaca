#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

constexpr int kVppPin = 11, kStrobe = 37, kCe = 30;

class EpromPagedUsb : public FamilyBench {
protected:
    // The 27513 on the relay model (4), the 27011 on model 5.
    void UseDevice(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, std::string(name) == "27513" ? 4 : 5)) << ui.LogText();
        Range(0, CurDev.Size - 1);
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) SetBufByte(i, Pattern(i));
    }
    static std::uint8_t Pattern(std::uint32_t i) { return static_cast<std::uint8_t>(i * 29 + (i >> 14) * 3); }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    // Pulses of one pin (high-low-high) and the VPP switch closings.
    int Pulses(int pin) const {
        int n = 0, last = -1, before = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            n += e.b == 1 && last == 0 && before == 1;
            before = last;
            last = e.b;
        }
        return n;
    }
    int VppClosings() const {
        int n = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == kVppPin && e.b == 1 && e.text == "vpp") ++n;
        return n;
    }
};

struct PagedCase {
    const char* name;
    int vppClosings, strobePulses, cePulses;
};

// The 27513 has VPP on for the whole program (off only while the page
// register is loaded) and pulses the strobe pin; the 27011 closes VPP around
// each CE pulse. The 27513's CE stays low through the whole program; the
// 27011's goes low for the page load, the pulse and the read of a byte.
const PagedCase kCases[] = {{"27513", 2, 2, 1}, {"27011", 1, 1, 3}};

class EpromPagedKinds : public EpromPagedUsb, public ::testing::WithParamInterface<PagedCase> {};

TEST_P(EpromPagedKinds, RoundTripAcrossThePages) {
    {
        UseDevice(GetParam().name);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << "cell " << a;
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << "read back " << a;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
}

// One byte at the start of the second window.
TEST_P(EpromPagedKinds, KeepsItsOwnVppAndPulsePin) {
    {
        const PagedCase& c = GetParam();
        UseDevice(c.name);
        Range(0x4000, 0x4000);
        SetBufByte(0x4000, 0x5A);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x4000], 0x5A);
        EXPECT_EQ(Chip()[0x0000], 0xFF);
        EXPECT_EQ(VppClosings(), c.vppClosings);
        EXPECT_EQ(Pulses(kStrobe), c.strobePulses) << "the page load and the program pulses";
        EXPECT_EQ(Pulses(kCe), c.cePulses);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, EpromPagedKinds, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string("P") + info.param.name; });

// A range inside a window loads the page register at its first address.
TEST_F(EpromPagedUsb, ARangeInsideAWindowReachesItsPage) {
    UseDevice("27011");
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    Range(0x9F00, 0xC0FF);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(0x9F05, Pattern(0x9F05) ^ 0x10);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0009F05h")) << ui.LogText();
}

TEST_F(EpromPagedUsb, AStuckBitFailsItsByteAfterTheRetries) {
    UseDevice("27513");
    faults->stuckBitAddr = 0x8123;
    faults->stuckBitMask = 0x01;
    SetBufByte(0x8123, 0x00);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0008123h")) << ui.LogText();
    CurDev.PinStyle = 6;  // 24 pins: refused before any supply
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for paged EPROM")) << ui.LogText();
    EXPECT_EQ(VppClosings(), 0);
}

}  // namespace
}  // namespace fennick::test
