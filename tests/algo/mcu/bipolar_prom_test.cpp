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

class BipolarPromPinBus : public FamilyBench {
protected:
    void UseDevice(const char* name, int algo, int model = 4) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.Algo == algo) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
        mask = CurDev.DataWidth == 4 ? 0x0F : 0xFF;
        svBlankBeforePgm.Set(0);
    }
    void Pattern() {
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>((i * 37 + 0x5A) & mask);
    }
    int Closings(int pin, const char* kind) const {
        int n = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == pin && e.b == 1 && e.text == kind) ++n;
        return n;
    }
    bool AnySwitchClosed() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    // Supply levels of a channel in order, consecutive repeats folded.
    std::vector<int> Levels(int channel) const {
        std::vector<int> out;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && e.a == channel && (out.empty() || out.back() != e.b))
                out.push_back(e.b);
        return out;
    }
    std::uint8_t mask = 0xFF;
};

// A blank part reads 0; programming blows what the buffer wants, verify and
// read give it back, and the blank check then fails. One part of each pin map
// that has a model.
TEST_F(BipolarPromPinBus, PartsRoundTripFromAllZeros) {
    const struct {
        const char* name;
        int algo;
    } cases[] = {{"82S129", 586},  {"82S131", 586},  {"82S137", 586},  {"82S185", 586},   {"82S123", 586},
                 {"82S135", 586},  {"82S141", 586},  {"82S147", 586},  {"82S181", 586},   {"82S191", 586},
                 {"AM27S13", 588}, {"AM27S21", 588}, {"AM27S19", 588}, {"AM27S25", 588},  {"AM27S29", 588},
                 {"AM27S35", 588}, {"AM27S45", 588}, {"MH74S287", 590}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.name, c.algo);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], 0) << a;
        Pattern();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
        const std::vector<std::uint8_t> image(Buffer8, Buffer8 + CurDev.Size);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
}

// The 16 KB AM27S51: a block with mixed high address bits lands in its own
// cells, and a read of the whole part (in batches of 256) shows exactly what
// the chip holds.
TEST_F(BipolarPromPinBus, TheAm27s51ReachesEveryAddressLine) {
    UseDevice("AM27S51", 588);
    constexpr std::uint32_t kFirst = 0x2A40, kLast = 0x2A7F;
    Pattern();
    ChipStart = BufStart = kFirst;
    ChipEnd = BufEnd = kLast;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a)
        ASSERT_EQ(Chip()[a], a >= kFirst && a <= kLast ? Buffer8[a] : 0) << "cell " << a;
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = CurDev.Size - 1;
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0xEE;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], Chip()[a]) << "read back " << a;
}

// A bit that reads 1 where the buffer has 0 (a fuse already open) cannot be
// mended: the program fails at its address after the five passes.
TEST_F(BipolarPromPinBus, AnOpenFuseWhereTheBufferHasZeroFailsAtItsAddress) {
    for (const auto& [name, algo] : {std::pair{"82S129", 586}, {"AM27S21", 588}}) {
        SCOPED_TRACE(name);
        UseDevice(name, algo);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0;
        Buffer8[0x21] = 0x01;
        faults->stuckBitAddr = 0x21;
        faults->stuckBitMask = 0x02;
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, 0x21u);
        EXPECT_TRUE(ui.LogHas("Chip addr:0000021h")) << ui.LogText();
        faults->stuckBitMask = 0;
    }
}

// An 82S123 bit: the pulse at 15.5 V on its output (socket pin 17, channel
// 1) with VCC at 10.0 V; after the pulses VCC drops to 0 and comes back at
// 5.0 V. A byte already as wanted gets no pulse.
TEST_F(BipolarPromPinBus, The82S123BlowsAtRaisedVccAndDropsVccAfterwards) {
    UseDevice("82S123", 586);
    ChipEnd = BufEnd = 1;
    Buffer8[0] = 0x01;
    Buffer8[1] = 0x00;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0x01);
    EXPECT_EQ(Closings(17, "vpp"), 1);
    for (int pin : {18, 19, 20, 21, 22, 23, 25}) EXPECT_EQ(Closings(pin, "vpp"), 0) << pin;
    bool pulseLevel = false;
    for (int mv : Levels(1)) pulseLevel = pulseLevel || mv == 15500;
    EXPECT_TRUE(pulseLevel);
    const auto vcc = Levels(4);  // VCC pin 32
    const std::vector<int> raiseDropBack = {10000, 0, 5000};
    EXPECT_NE(std::search(vcc.begin(), vcc.end(), raiseDropBack.begin(), raiseDropBack.end()), vcc.end());
}

// The AM27S output is ramped to 20 V before the enable goes to 15 V through
// its VCC switch; a byte of 0 is not touched at all.
TEST_F(BipolarPromPinBus, TheAm27sRampsTheOutputThenTheEnable) {
    UseDevice("AM27S21", 588);
    ChipEnd = BufEnd = 1;
    Buffer8[0] = 0x00;
    Buffer8[1] = 0x08;  // D3: socket pin 25, channel 1
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[1], 0x08);
    EXPECT_EQ(Closings(25, "vpp"), 1);
    EXPECT_EQ(Closings(29, "vcc"), 1);
    std::string order;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Supply && e.a == 1 && e.b == 20000) order += "D";
        if (e.kind == sim::TraceKind::Supply && e.a == 3 && e.b == 15000) order += "E";
    }
    EXPECT_EQ(order, "DE");
}

// A sub-algorithm without a map, on every member, is refused before any
// supply is switched.
TEST_F(BipolarPromPinBus, AnUnlistedSubAlgorithmIsRefusedBeforeAnySupply) {
    const struct {
        const char* name;
        int algo;
    } cases[] = {{"82S129", 586}, {"MH74S287", 590}, {"AM27S21", 588}, {"HM-7648", 585}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.name, c.algo);
        SubAlgo = 42;
        for (int cmd : {kCmdRead, kCmdProgram}) {
            trace->Clear();
            EXPECT_EQ(Run(cmd), -1);
            EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
            EXPECT_FALSE(AnySwitchClosed());
        }
    }
}

// The MH74S parts blow a fuse by grounding its output at 10.5 V VCC, and
// take VCC to 0 for 3 ms after each pulse.
TEST_F(BipolarPromPinBus, TheMh74sGroundsTheOutputAtRaisedVcc) {
    UseDevice("MH74S287", 590);
    ChipEnd = BufEnd = 0;
    Buffer8[0] = 0x05;  // D0 socket pin 28, D2 pin 26
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0x05);
    EXPECT_EQ(Closings(28, "gnd"), 1);
    EXPECT_EQ(Closings(26, "gnd"), 1);
    EXPECT_EQ(Closings(27, "gnd") + Closings(25, "gnd"), 0);
    const auto vcc = Levels(4);  // VCC pin 32
    const std::vector<int> pulse = {10500, 5000, 0, 5000, 10500, 5000, 0, 5000};
    EXPECT_NE(std::search(vcc.begin(), vcc.end(), pulse.begin(), pulse.end()), vcc.end());
}

// The HM-7648 reads all ones when fresh; programming raises VCC to 12 V and
// pulses every bit still 1 where the buffer has 0 at VPP, and the part comes
// back as the buffer. A bit that stays 1 gets ten passes of one pulse, then
// its byte fails at its address.
TEST_F(BipolarPromPinBus, TheHm7648RoundTripsFromAllOnes) {
    for (const char* name : {"HM-7648", "HM-7649"}) {
        SCOPED_TRACE(name);
        UseDevice(name, 585);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], 0xFF) << a;
        Pattern();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_EQ(OpState.blankchar, 0xFF);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto vcc = Levels(4);  // VCC pin 34
        EXPECT_NE(std::find(vcc.begin(), vcc.end(), 12000), vcc.end());
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
        const std::vector<std::uint8_t> image(Buffer8, Buffer8 + CurDev.Size);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
    UseDevice("HM-7648", 585);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0xFF;
    ChipEnd = BufEnd = 0x1F;
    Buffer8[0x11] = 0xD0;
    faults->stuckBitAddr = 0x11;
    faults->stuckBitMask = 0x20;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0x11u);
    EXPECT_EQ(Chip()[0x11], 0xD0);  // the fuse is blown; the fault only shows it intact
    int pulses = 0;
    for (int pin : {20, 21, 22, 23, 25, 26, 27, 28}) pulses += Closings(pin, "vpp");
    EXPECT_EQ(pulses, 4 + 10);  // D0..D3 once, then D5 (pin 26) in all ten passes
    EXPECT_EQ(Closings(26, "vpp"), 10);
    faults->stuckBitMask = 0;
}

}  // namespace
}  // namespace fennick::test
