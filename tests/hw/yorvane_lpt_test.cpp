#include "hw/lpt/yorvane_lpt.h"

#include <gmock/gmock.h>

#include "hw/pin_latch.h"
#include "sim_bench.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

class YorvaneLptTest : public SimBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SimBench::SetUp();
        prog = &PlugParallel(GetParam());
        CurDev.DownNo = 4;
        LptPortIdx = 1;
        LptBase = 0x378;
        ASSERT_EQ(Connect(GetParam(), kConnectStartup), 1) << ui.LogText();
    }
    sim::LptProgrammer* prog = nullptr;
};

TEST_P(YorvaneLptTest, ConnectsWithItsLogicAndRests) {
    EXPECT_EQ(prog->LogicNumber(), 4);
    EXPECT_EQ(CurLogic, 4);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_EQ(prog->Register(15) & 0x80, 0) << "bank bit back at rest";
    EXPECT_THAT(prog->trace().Errors(), IsEmpty());
    // Clearing the switch latches never closes a programming-supply switch.
    for (const auto& e : prog->trace().Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.text == "vpp" && e.b == 1) << "pin " << e.a;
}

TEST_P(YorvaneLptTest, LevelsBelowThreePointThreeVoltsNeedNoCalibration) {
    HwFunc.SetLevel(2, 32);
    EXPECT_EQ(prog->Register(18), 40);
    EXPECT_EQ(prog->board().SupplyMillivolts(2), 3200);
    HwFunc.SetLevel(2, 33);
    EXPECT_EQ(prog->Register(18), IdBuf[55] + 3);
    EXPECT_EQ(prog->board().SupplyMillivolts(2), 3300);
    HwFunc.SetLevels(20, 10, 10, 50);
    EXPECT_EQ(prog->board().SupplyMillivolts(1), 2000);
    EXPECT_EQ(prog->board().SupplyMillivolts(4), 5000);
    EXPECT_EQ(prog->Register(18), IdBuf[107]);
    // The top calibration byte is 255: a tenth more would wrap the code.
    HwFunc.SetLevel(1, 250);
    EXPECT_EQ(prog->Register(18), 255);
    HwFunc.SetLevel(1, 251);
    EXPECT_TRUE(ui.LogHas("25.1 V is beyond"));
    EXPECT_EQ(prog->Register(18), 255);
    HwFunc.SetLevels(251, 10, 10, 50);
    EXPECT_EQ(prog->board().SupplyMillivolts(1), 24700) << "channel 1 left where it was";
}

TEST_P(YorvaneLptTest, SwitchesAndRelaysReachTheirPins) {
    const auto& b = prog->board();
    HwFunc.VppPin(48, 1);
    EXPECT_EQ(prog->Register(31), 0x01);
    EXPECT_TRUE(b.Pin(48).vpp);
    HwFunc.GndRelayPin(1, 1);
    EXPECT_TRUE(b.Pin(1).gnd) << "no relay on pin 1: the ground switch";
    HwFunc.GndRelayPin(24, 1);
    EXPECT_TRUE(b.Pin(24).gndRelay);
    HwFunc.VccPin(25, 1);
    EXPECT_TRUE(b.Pin(25).vcc);
    EXPECT_EQ(HwFunc.VccRelayPin(39, 1), -1);
    EXPECT_EQ(HasGndRelayLpt(34), 1);
    EXPECT_EQ(HasGndRelayLpt(33), -1);
    HwFunc.ResultLed(1);
    EXPECT_TRUE(b.Led(1));
    EXPECT_EQ(prog->Register(15) & 0x80, 0);
    EXPECT_THAT(prog->trace().Errors(), IsEmpty());
}

// The sockets' pass LEDs share register numbers with the programming-supply
// latches 30 and 31; with the bank bit set they light LEDs and never put the
// supply on a pin.
TEST_P(YorvaneLptTest, SocketPassLedsPutNoSupplyOnAPin) {
    const bool gang = GetParam() == 3;
    HwFunc.WrReg(15, PinLatch[15] | 0x80);
    if (gang)
        HwFunc.WrReg(31, 0x05);  // sockets 1 and 3
    else
        HwFunc.CSout(30, 2, 1);  // the gang adapter's socket 3
    HwFunc.WrReg(15, PinLatch[15] & 0x7F);
    EXPECT_EQ(prog->SocketLeds(), gang ? 0x05u : 0x04u);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    // Without the bank bit the same registers are supply latches again.
    HwFunc.VppPin(48, 1);
    EXPECT_TRUE(prog->board().Pin(48).vpp);
    EXPECT_EQ(prog->SocketLeds(), gang ? 0x05u : 0x04u);
    HwFunc.Reset();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_EQ(prog->SocketLeds(), 0u) << "a pass from the last run must not stay lit";
}

TEST_P(YorvaneLptTest, VccRelaysOnlyOnTheSingleSocketModel) {
    if (GetParam() == 3) {
        EXPECT_EQ(HwFunc.VccRelayPin(40, 2), -1);
        return;
    }
    EXPECT_EQ(HwFunc.VccRelayPin(40, 2), 1);
    EXPECT_FALSE(prog->board().Pin(40).vccRelay) << "state 2 only asks";
    EXPECT_EQ(HwFunc.VccRelayPin(40, 1), 1);
    EXPECT_TRUE(prog->board().Pin(40).vccRelay);
}

INSTANTIATE_TEST_SUITE_P(Models, YorvaneLptTest, ::testing::Values(0, 3));

}  // namespace
}  // namespace fennick::test

#include "hw/pin_groups.h"

namespace fennick::test {
namespace {

// The parallel pin engine, through the vector, on both pin offsets.
class LptPinEngine : public SimBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SimBench::SetUp();
        prog = &PlugParallel(GetParam());
        CurDev.DownNo = 4;
        LptPortIdx = 1;
        ASSERT_EQ(Connect(GetParam(), kConnectStartup), 1);
    }
    void TearDown() override {
        PinGroups = {};
        SimBench::TearDown();
    }
    sim::LptProgrammer* prog = nullptr;
};

TEST_P(LptPinEngine, PinsAndGroupsReachTheirSocketPins) {
    const auto& b = prog->board();
    const int lo = GetParam() == 1 ? 5 : 1, hi = GetParam() == 1 ? 44 : 48;
    for (int p = lo; p <= hi; ++p) {
        HwFunc.SetPin(p, 2);
        EXPECT_FALSE(b.Pin(p).driven) << p;
        EXPECT_EQ(HwFunc.RdPin(p), 1) << p;
        HwFunc.SetPin(p, 1);
        EXPECT_TRUE(b.Pin(p).driven) << p;
        EXPECT_EQ(b.Pin(p).level, 1) << p;
        HwFunc.SetPin(p, 0);
        EXPECT_EQ(HwFunc.RdPin(p), 0) << p;
    }
    HwFunc.SetPin(lo - 1, 1);  // outside the socket: ignored
    PinGroups[2] = {};
    const int pins[] = {lo, lo + 9, hi};
    for (int i = 0; i < 3; ++i) PinGroups[2][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pins[i]);
    HwFunc.SetGroup(2, 0, 5, 0b101);
    EXPECT_EQ(b.Pin(lo).level, 1);
    EXPECT_EQ(b.Pin(lo + 9).level, 0);
    EXPECT_EQ(b.Pin(hi).level, 1);
    EXPECT_EQ(HwFunc.RdGroup(2, 0, 5), 0b101u);
    HwFunc.FloatGroup(2, 0, 1);
    EXPECT_FALSE(b.Pin(lo).driven);
    EXPECT_FALSE(b.Pin(lo + 9).driven);
    EXPECT_TRUE(b.Pin(hi).driven);
    EXPECT_THAT(prog->trace().Errors(), IsEmpty());
}

TEST_P(LptPinEngine, RampsEndOnTheirLevelEvenWithAZeroStep) {
    HwFunc.RampUp(4, 10, 50, 0, 0);
    EXPECT_EQ(prog->board().SupplyMillivolts(4), 5000);
    HwFunc.RampDown(4, 50, 20, 7, 10);
    EXPECT_EQ(prog->board().SupplyMillivolts(4), 2000);
}

INSTANTIATE_TEST_SUITE_P(Models, LptPinEngine, ::testing::Values(0, 1, 3));

}  // namespace
}  // namespace fennick::test

#include "hw/lpt/gang_adapter.h"

namespace fennick::test {
namespace {

TEST_P(LptPinEngine, GangAdapterImageMustHaveItsSize) {
    if (GetParam() != 3) return;
    CurDev.Adt3No = 5;
    CurDev.Algo = 192;
    items[1391] = MakeStandIn(1391, "adapter configuration", kAdapterImageBytes);
    EXPECT_EQ(GangAdapterCfgLoad(), 1);
    EXPECT_EQ(prog->board().Pin(1).level, 1) << "ends with the clock line high";
    items[1391].resize(kAdapterImageBytes - 1);
    EXPECT_EQ(GangAdapterCfgLoad(), -1);
    EXPECT_TRUE(ui.LogHas("item 1391"));
    CurDev.Algo = 999;
    EXPECT_EQ(GangAdapterCfgLoad(), 1) << "nothing to load for this algorithm";
}

TEST_F(SimBench, StartKeyIsReportedOnce) {
    auto& prog = Plug(8);
    ASSERT_EQ(Connect(8, kConnectStartup), 1);
    EXPECT_EQ(UsbStartKeyPressed(), 0);
    prog.board().PressStart();
    EXPECT_EQ(UsbStartKeyPressed(), 1);
    EXPECT_EQ(UsbStartKeyPressed(), 0);
}

}  // namespace
}  // namespace fennick::test
