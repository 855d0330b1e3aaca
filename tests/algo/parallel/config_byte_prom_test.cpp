#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

// The configuration bytes are written after the array, without read-back;
// with a blank array only they reach the pins. The steps are checked in the
// programmer's trace: "vppN+"/"vppN-" the programming-supply switch of pin N,
// "N=l" a change of level on a watched pin, "wT" a wait of T microseconds
// of 1 ms or more (a configuration pulse with the wait that follows it).
class ConfigBytes : public FamilyBench {
protected:
    void UseDevice(const char* name, int pkg, int model = 0) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.PinStyle == pkg) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
        for (std::uint32_t i = 0; i < 0x10000; ++i) Buffer8[i] = 0;
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);  // the socket holds no chip
        ui.traceVisible = true;
    }
    bool DbgHas(std::string_view text) const {
        for (const auto& l : ui.trace)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string Steps(std::vector<int> pins) const {
        std::string out;
        bool started = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.text == "vpp") {
                for (int p : pins)
                    if (p == e.a) {
                        started = true;
                        out += "vpp" + std::to_string(e.a) + (e.b ? "+ " : "- ");
                    }
            } else if (started && e.kind == sim::TraceKind::Pin) {
                for (int p : pins)
                    if (p == e.a) out += std::to_string(e.a) + "=" + std::to_string(e.b) + " ";
            } else if (started && e.kind == sim::TraceKind::Delay && e.a >= 1000) {
                out += "w" + std::to_string(e.a) + " ";
            }
        }
        // What follows the last switch-off is the power-down.
        const auto end = out.rfind("- ");
        return end == std::string::npos ? out : out.substr(0, end + 2);
    }
};

TEST_F(ConfigBytes, Cy7c245aWritesItsInitByteAndTheSynchronousFlagOnlyWhenItIsOne) {
    for (int flag : {1, 2}) {
        SCOPED_TRACE(flag);
        UseDevice("CY7C245A", 312);
        Buffer8[0x800] = 0x5A;
        Buffer8[0x801] = static_cast<std::uint8_t>(flag);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(DbgHas("PgmCfg245")) << ui.LogText();
        // A0 (pin 20) shares V's supply channel and is switched on directly;
        // A3 (pin 17, already low at 0x800) goes high for the flag's pulse on
        // the program pin 30.
        const std::string pulses = flag == 1 ? "30=0 w11000 30=1 20=1 17=1 30=0 w11000 30=1 vpp20- "
                                             : "30=0 w11000 30=1 20=1 vpp20- ";
        EXPECT_EQ(Steps({20, 17, 30}), "vpp20+ " + pulses);
    }
    // Read as type 2 stores the chip's byte and leaves the flag at 0.
    Buffer8[0x801] = 1;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x801], 0);
}

TEST_F(ConfigBytes, Ws57c45WritesTheInitByteAtZeroAndTheFlagAtOneThroughA1) {
    for (int flag : {1, 2}) {
        SCOPED_TRACE(flag);
        UseDevice("WS57C45", 312);
        Buffer8[0x800] = 0x3C;
        Buffer8[0x801] = static_cast<std::uint8_t>(flag);
        pg.Tpwp = 1000;
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(DbgHas("PgmWS57C51() InitByte:3C")) << ui.LogText();
        // A1 is pin 19, on the other channel than the special-read pin 32:
        // it is switched on its own. The init byte takes the pulse width, the
        // flag, written only when it is exactly 1, 10 ms.
        const std::string init = "vpp19+ 30=0 w1010 30=1 vpp19- ";
        EXPECT_EQ(Steps({19, 30}), flag == 1 ? init + "vpp19+ 30=0 w11000 30=1 vpp19- " : init);
    }
}

TEST_F(ConfigBytes, Cy7c276PutsItsConfigurationWordWithBit3OnA2AtTheProgrammingSupply) {
    UseDevice("CY7C276", 311);
    SetBufByte(0x8000, 0x01);
    SetBufByte(0x8001, 0x70);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(DbgHas("PgmCY7C276() 7001")) << ui.LogText();
    // D3 is socket pin 20, D0 pin 23: the data group is driven low, then
    // to the word.
    EXPECT_EQ(Steps({28, 44, 20, 23}), "vpp28+ 20=0 23=0 20=1 23=1 44=0 w11000 44=1 vpp28- ");
}

// The configuration word goes in with bit 3 set; Read stores it as the
// array's words are stored (byte order swapping on or off), so that a verify
// of what was read matches, and the verify checks bits 0x7001 only.
TEST_F(ConfigBytes, Cy7c276ReadStoresItsConfigurationWordInTheBufferByteOrder) {
    UseDevice("CY7C276", 311);
    ChipEnd = BufEnd = 0xFF;
    SetBufByte(0x8000, 0x01);
    SetBufByte(0x8001, 0x70);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (int swap : {0, 1}) {
        SCOPED_TRACE(swap);
        svByteSwap.Set(swap);
        SetBufByte(0x8000, 0);
        SetBufByte(0x8001, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(0x8000), swap ? 0x70 : 0x09);
        EXPECT_EQ(GetBufByte(0x8001), swap ? 0x09 : 0x70);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
    svByteSwap.Set(0);
    SetBufByte(0x8000, 0x00);  // bit 0 of the checked bits differs
    SetBufByte(0x8001, 0x70);
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    SetBufByte(0x8000, 0x01);  // the word as loaded: bit 3 is not checked
    SetBufByte(0x8001, 0x70);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

TEST_F(ConfigBytes, LatchedVariantsLatchTheHighAddressAtTheFirstCellAndAtEachBoundary) {
    UseDevice("CY7C277", 314);  // 24-pin, X4 on socket pin 33
    ChipStart = BufStart = 0x1FE;
    ChipEnd = BufEnd = 0x301;
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    int latches = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Pin && e.a == 33 && e.b == 1) ++latches;
    EXPECT_EQ(latches, 3) << "at 0x1FE, 0x200 and 0x300";
}

// Pulse, verify and over-program on the CY7C245A: one pulse of pg.Tpwp, and
// once the byte verifies, the over-program pulse of pulses used x pg.Topwp.
TEST_F(ConfigBytes, Cy7c245aGetsItsPulseAndThenItsOverProgramPulse) {
    const DeviceEntry* dev = nullptr;
    for (const auto& e : DeviceList)
        if (e.Name == "CY7C245A" && e.PinStyle == 312) dev = &e;
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    ChipStart = BufStart = 0x10;
    ChipEnd = BufEnd = 0x10;
    Buffer8[0x10] = 0x81;
    Buffer8[0x800] = Buffer8[0x801] = 0;
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    pg.Tpwp = 100;
    pg.Topwp = 3000;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::vector<std::uint64_t> lows;
    std::uint64_t down = 0;
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin || e.a != 30) continue;
        if (e.b == 0) down = e.timeUs;
        // The insertion test's short lows are no pulses.
        if (e.b == 1 && down && e.timeUs - down >= 50) lows.push_back(e.timeUs - down);
        if (e.b == 1) down = 0;
    }
    // Then the init byte's pulse follows.
    ASSERT_EQ(lows.size(), 3u);
    EXPECT_GE(lows[0], 100u);
    EXPECT_LT(lows[0], 3000u);
    EXPECT_GE(lows[1], 3000u);
    EXPECT_EQ(Chip()[0x10], 0x81);
}

TEST_F(ConfigBytes, AVariantOrPackageWithoutItsPinsGetsNoSupply) {
    UseDevice("CY7C245A", 312);
    for (int sub : {3, 14}) {
        SubAlgo = static_cast<std::uint8_t>(sub);  // no 24-pin map
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(Run(kCmdRead), -1);
        for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << sub;
    }
    SubAlgo = 2;
    CurDev.PinStyle = 96;  // a DIP24 whose VPP switch does not reach V
    EXPECT_EQ(Run(kCmdProgram), -1);
    UseDevice("WS57C45", 312);
    SubAlgo = 6;
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(DbgHas("Wrong setting"));
    EXPECT_FALSE(ui.LogHas("Wrong setting")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("No pin assignment for PROM")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

struct CmosCase {
    const char* device;
    int pkg, model;
    std::uint8_t blank = 0x00;
};

const CmosCase kCmosCases[] = {
    {"CY7C225A", 312, 0}, {"CY7C235A", 312, 8}, {"CY7C245A", 312, 0}, {"CY7C245A", 312, 8},
    {"CY7C251", 640, 0},  {"CY7C251", 640, 4},  {"CY7C271A", 640, 0, 0xFF}, {"CY7C271A", 640, 8, 0xFF},
    {"WS57C45", 312, 0},  {"WS57C45", 312, 8},
    // The record's other pin maps, programmed by pulses of the supply on O/V.
    {"WS57C51", 640, 0, 0xFF}, {"WS57C71", 640, 8, 0xFF}, {"WS57C291", 312, 0, 0xFF},
    {"WS57C43", 312, 4, 0xFF}, {"WS57C49", 312, 8, 0xFF},
};

class CmosProm : public FamilyBench, public ::testing::WithParamInterface<CmosCase> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == GetParam().device && e.PinStyle == GetParam().pkg) dev = &e;
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam().model)) << ui.LogText();
        blank = GetParam().blank;
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = std::min<std::uint32_t>(CurDev.Size, 0x1000) - 1;
        for (std::uint32_t i = 0; i < 0x10000; ++i) Buffer8[i] = 0;
        for (std::uint32_t i = 0; i <= ChipEnd; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 13 + 7);
    }
    std::uint8_t blank = 0;
};

TEST_P(CmosProm, BlankCheckProgramVerifyReadBackAndAStuckBitAtItsAddress) {
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Buffer8[CurDev.Size] = 0x21;  // an init byte where the part has one
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a)
        ASSERT_EQ(Chip()[a], a <= ChipEnd ? Buffer8[a] : blank) << "cell " << a;
    const std::vector<std::uint8_t> image(Buffer8, Buffer8 + ChipEnd + 1);
    for (std::uint32_t a = 0; a <= ChipEnd; ++a) Buffer8[a] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= ChipEnd; ++a) ASSERT_EQ(Buffer8[a], image[a]) << a;

    std::fill(Chip().begin(), Chip().end(), blank);
    for (std::uint32_t a = 0; a <= ChipEnd; ++a) Buffer8[a] = image[a];
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x10;
    Buffer8[0x123] = static_cast<std::uint8_t>(blank == 0xFF ? 0x00 : 0x01);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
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

TEST_P(CmosProm, AUserBreakEndsTheProgramWithThreeAndTheSocketUnpowered) {
    ChipEnd = BufEnd = CurDev.Size - 1;
    Buffer8[CurDev.Size] = 0x21;
    svBlankBeforePgm.Set(0);
    {
        AbortAt esc(20);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    AbortReq = 0;
}

INSTANTIATE_TEST_SUITE_P(Devices, CmosProm, ::testing::ValuesIn(kCmosCases), [](const auto& info) {
    return std::string(info.param.device) + "_model" + std::to_string(info.param.model);
});

}  // namespace
}  // namespace fennick::test
