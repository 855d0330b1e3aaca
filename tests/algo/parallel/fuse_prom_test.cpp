#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

struct FuseCase {
    const char* device;
    int model;
};

// One device of each blowing method and map kind, on a parallel-port model
// (every call at once), the USB model with VCC relays (4) and a bus-engine
// model (8).
const FuseCase kCases[] = {
    {"82S123", 0},   {"82S123", 8},    {"TBP24S10", 0}, {"TBP24S10", 4}, {"AM27S29", 0},  {"AM27S29", 8},
    {"AM27S19", 4},  {"MB7138", 0},    {"MB7138", 8},   {"K556RT4", 0},  {"TBP28L22", 0}, {"TBP28L22", 8},
    {"AM27S25", 0},  {"AM27S25", 8},   {"82S141", 8},   {"82S191", 0},   {"DM74S288", 8},
};

class FuseProm : public FamilyBench, public ::testing::WithParamInterface<FuseCase> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice(GetParam().device);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam().model)) << ui.LogText();
        mask = CurDev.DataWidth == 4 ? 0x0F : 0xFF;
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>((i * 37 + 0x5A) & mask);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    std::uint8_t mask = 0xFF;
};

TEST_P(FuseProm, BlankCheckProgramVerifyAndReadBackAgainstTheFuses) {
    Range(0, CurDev.Size - 1);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
    const std::vector<std::uint8_t> image(Buffer8, Buffer8 + CurDev.Size);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
    // A programmed part is no longer blank, at its first blown cell.
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
}

TEST_P(FuseProm, AFuseThatReadsBlownFailsTheBlankCheckAndAWantedZeroAtItsAddress) {
    Range(0, CurDev.Size - 1);
    const std::uint32_t at = CurDev.Size / 2 + 3;
    faults->stuckBitAddr = at;
    faults->stuckBitMask = 0x04;
    char where[32];
    std::snprintf(where, sizeof where, "Chip addr:%07Xh", static_cast<unsigned>(at));
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_TRUE(ui.LogHas(where)) << ui.LogText();
    Buffer8[at] = 0x03;  // wants a 0 where the part already reads 1
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, at);
    EXPECT_TRUE(ui.LogHas(where)) << ui.LogText();
    EXPECT_EQ(Chip()[at - 1], Buffer8[at - 1]) << "the cells before it were programmed";
    EXPECT_EQ(Chip()[at] & 0x03, 0x03) << "its own bits were blown";
}

INSTANTIATE_TEST_SUITE_P(Devices, FuseProm, ::testing::ValuesIn(kCases), [](const auto& info) {
    return std::string(info.param.device) + "_model" + std::to_string(info.param.model);
});

class FusePromRuns : public FamilyBench {
protected:
    void UseDevice(const char* name, int model = 0) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    // Switch closings of one kind on a pin.
    int Closings(int pin, const char* kind) const {
        int n = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == pin && e.b == 1 && e.text == kind) ++n;
        return n;
    }
    bool AnySupplyEvent() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

// The 93427 reads all ones when blank.
TEST_F(FusePromRuns, AMakerWithoutABlowingMethodOnlyVerifies) {
    UseDevice("93427");
    Range(0, 0xFF);
    for (int i = 0; i < 0x100; ++i) Buffer8[i] = 0x0F;
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), 1) << "bytes already as wanted pass";
    Buffer8[0x80] = 0x0E;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0x80u);
    EXPECT_EQ(Chip()[0x80], 0x0F);
    for (int pin = 25; pin <= 28; ++pin) EXPECT_EQ(Closings(pin, "vpp"), 0) << "no fuse was blown on " << pin;
}

TEST_F(FusePromRuns, UnlistedVariantOrPackageIsRefusedBeforeAnySupply) {
    UseDevice("82S123");
    Range(0, 0x1F);
    trace->Clear();
    SubAlgo = 19;
    ui.traceVisible = true;
    EXPECT_EQ(Run(kCmdRead), -1);
    // "Wrong setting" is for the debug trace; the main log names the refusal.
    bool traced = false;
    for (const auto& l : ui.trace) traced = traced || l.find("Wrong setting") != std::string::npos;
    EXPECT_TRUE(traced);
    EXPECT_FALSE(ui.LogHas("Wrong setting")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("No pin assignment for fuse PROM")) << ui.LogText();
    EXPECT_FALSE(AnySupplyEvent());
    SubAlgo = 0;
    CurDev.PinStyle = 96;  // a 24-pin package for a 16-pin map
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySupplyEvent());
}

// A Fujitsu fuse that never opens gets its thousand pulses and fails its byte.
TEST_F(FusePromRuns, AFujitsuFuseThatNeverBlowsEndsAfterItsTries) {
    UseDevice("MB7052");
    Range(0, 0x0F);
    for (int i = 0; i < 0x10; ++i) Buffer8[i] = 0;
    Buffer8[5] = 0x02;
    faults->chipNeverReady = true;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 5u);
    // Data bit 1 is socket pin 27, the enable socket pin 29.
    EXPECT_EQ(Closings(27, "vpp"), 1000);
    EXPECT_EQ(Closings(29, "vpp"), 1000);
}

// ESC confirmed once the bar reaches a percentage.
struct AbortAt : RecordingFrontend {
    explicit AbortAt(int percent) : at(percent) { answers.assign(8, true); }
    void SetProgress(int percent) override {
        RecordingFrontend::SetProgress(percent);
        if (percent >= at && !pressed) pressed = true, AbortReq = 1;
    }
    int at;
    bool pressed = false;
};

TEST_F(FusePromRuns, AUserBreakEndsTheProgramWithThree) {
    UseDevice("82S129");
    Range(0, 0xFF);
    for (int i = 0; i < 0x100; ++i) Buffer8[i] = static_cast<std::uint8_t>(i & 0x0F);
    svBlankBeforePgm.Set(0);
    {
        AbortAt esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    AbortReq = 0;
    EXPECT_EQ(Chip()[0x11], 0x01) << "the first cells were programmed";
    EXPECT_EQ(Chip()[0xFF], 0x00) << "the last ones were not reached";
}


// The blowing steps of one byte with bits 0 and 2 to blow, as the programmer
// did them: supply levels (channel=volts), switch closings and openings, and
// the enable pin's levels, from the first programming-supply switch on.
class FuseSteps : public FusePromRuns {
protected:
    std::string Steps(const char* device, int enable, int mfg = 0, int subAlgo1 = -1) {
        UseDevice(device);
        if (mfg) CurMfgNo = mfg;
        if (subAlgo1 >= 0) SubAlgo1 = static_cast<std::uint8_t>(subAlgo1);
        Range(0, 0);
        Buffer8[0] = 0x05;
        svBlankBeforePgm.Set(0);
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        std::string out;
        bool started = false;
        for (const auto& e : trace->Events()) {
            std::string step;
            if (e.kind == sim::TraceKind::Switch && e.text != "gnd")
                step = e.text + std::to_string(e.a) + (e.b ? "+" : "-");
            else if (e.kind == sim::TraceKind::Supply && e.a > 0)
                step = "c" + std::to_string(e.a) + "=" + std::to_string(e.b / 100);
            else if (e.kind == sim::TraceKind::Pin && e.a == enable)
                step = "e" + std::to_string(e.b);
            if (step.empty()) continue;
            if (e.kind == sim::TraceKind::Switch && e.text == "vpp" && e.b) started = true;
            if (started) out += step + " ";
        }
        return out;
    }
};

TEST_F(FuseSteps, EachMakerBlowsItsBitsInItsOwnOrder) {
    const struct {
        const char* device;
        int enable;
        const char* steps;
    } cases[] = {
        // TI: VCC at 6.0 V and the outputs disabled before; a 16 V pulse on
        // each output; then VCC back to 5.0 V and the enable low.
        {"TBP18S030", 31,
         "vpp17+ c1=160 c2=160 vpp17- c1=50 c2=50 vpp19+ c1=160 c2=160 vpp19- c1=50 c2=50 c4=50 e0 "},
        // Signetics: VCC 8.8 V and the output at 17.5 V, one low pulse of the
        // enable, both back to 5.0 V; the enable low at the end.
        {"82S123", 31,
         "vpp17+ c1=175 c2=175 e1 c1=50 c2=50 vpp17- c4=50 c4=88 vpp19+ c1=175 c2=175 e0 e1 c1=50 c2=50 vpp19- c4=50 "
         "e0 "},
        // AMD, odd enable pin: the output at 20 V, then the enable's VCC
        // switch at 15 V.
        {"AM27S19", 31,
         "vpp17+ c1=200 c2=200 vcc31+ c3=150 c1=50 c2=50 vpp17- c3=50 vcc31- vpp19+ c1=200 c2=200 vcc31+ c3=150 c1=50 "
         "c2=50 vpp19- c3=50 vcc31- "},
        // AMD, even enable pin: the enable onto the 20 V programming supply.
        {"AM27S191", 32,
         "vpp21+ c1=200 c2=200 vpp32+ vpp21- vpp32- c1=50 c2=50 vpp23+ c1=200 c2=200 vpp32+ vpp23- vpp32- c1=50 c2=50 "},
    };
    for (const auto& c : cases) {
        const std::string steps = Steps(c.device, c.enable);
        EXPECT_EQ(steps.substr(0, std::string(c.steps).size()), c.steps) << c.device;
        EXPECT_EQ(Chip()[0], 0x05) << c.device;
    }
}

// The National-type method takes its VCC and output levels by maker (and
// for the Russian parts by SubAlgo1), and the QP parts six enable pulses.
TEST_F(FuseSteps, TheNationalMethodTakesItsLevelsAndPulsesByMaker) {
    auto steps = [](const char* vcc, const char* out, int d0, int d1, int pulses) {
        std::string first = "e1 ", again;
        for (int i = 1; i < pulses; ++i) first += "e0 e1 ";
        for (int i = 0; i < pulses; ++i) again += "e0 e1 ";
        const std::string v = std::string("c1=") + out + " c2=" + out + " ";
        return "vpp" + std::to_string(d0) + "+ " + v + first + "c1=50 c2=50 vpp" + std::to_string(d0) + "- c4=50 c4=" +
               vcc + " vpp" + std::to_string(d1) + "+ " + v + again + "c1=50 c2=50 vpp" + std::to_string(d1) +
               "- c4=50 e0 ";
    };
    const struct {
        const char* device;
        int enable, mfg, subAlgo1;
        std::string steps;
    } cases[] = {
        {"DM74S288", 31, 0, -1, steps("105", "105", 17, 19, 1)},
        {"K556RT4", 29, 0, 0, steps("95", "190", 28, 26, 1)},
        {"K556RT4", 29, 0, 1, steps("105", "125", 28, 26, 1)},
        {"82S123", 31, 103, -1, steps("88", "175", 17, 19, 6)},  // as a QP part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " maker " + std::to_string(c.mfg) + " SubAlgo1 " +
                     std::to_string(c.subAlgo1));
        EXPECT_EQ(Steps(c.device, c.enable, c.mfg, c.subAlgo1).substr(0, c.steps.size()), c.steps);
        EXPECT_EQ(Chip()[0], 0x05);
    }
}

}  // namespace
}  // namespace fennick::test
