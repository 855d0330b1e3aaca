#include "hw/supply_sequences.h"

#include <gmock/gmock.h>

#include "hw/link_state.h"
#include "sim_bench.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The supply sequences as the socket sees them: which pins get VCC, ground and
// the programming supply, at which voltage, and that switching off leaves
// nothing on.
class SupplySequences : public SimBench {
protected:
    void Start(int model) {
        CurDev.DownNo = 4;
        items[47] = MakeStandIn(47, "pin-level test logic", 8838);
        if (model <= 3) {
            lpt = &PlugParallel(model);
            LptPortIdx = 1;
            LptBase = 0x378;
        } else {
            usb = &Plug(model);
        }
        ASSERT_EQ(Connect(model, kConnectStartup), 1) << ui.LogText();
        pg.Vpp = 1250;
    }
    sim::Board& Board() { return lpt ? lpt->board() : usb->board(); }
    sim::Trace& Trace() { return lpt ? lpt->trace() : usb->trace(); }
    void Send() {
        if (usb) {
            ASSERT_EQ(UsbFlush(), 1);
        }
    }
    void On(int vcc, int vpp) {
        HwFunc.GndOnOff(1);
        HwFunc.VccOnOff(1, vcc);
        HwFunc.VppOnOff(1, vpp);
        Send();
    }
    void Off(int vcc) {
        HwFunc.VppOnOff(0, 50);
        HwFunc.VccOnOff(0, vcc);
        HwFunc.GndOnOff(0);
        Send();
    }
    std::vector<int> PinsWith(bool (*has)(const sim::PinState&)) {
        std::vector<int> pins;
        for (int p = 1; p <= 48; ++p)
            if (has(Board().Pin(p))) pins.push_back(p);
        return pins;
    }
    std::vector<int> VccPins() {
        return PinsWith([](const sim::PinState& s) { return s.vcc || s.vccRelay; });
    }
    std::vector<int> GndPins() {
        return PinsWith([](const sim::PinState& s) { return s.gnd || s.gndRelay; });
    }
    std::vector<int> VppPins() {
        return PinsWith([](const sim::PinState& s) { return s.vpp; });
    }

    sim::LptProgrammer* lpt = nullptr;
    sim::UsbProgrammer* usb = nullptr;
};

struct Case {
    const char* what;
    int model, row, algo, adapter;
    std::vector<int> vcc, gnd;
    int vpp;              // 0: none
    int vccMvLow = 5000;  // the relay path of model 0 gives the asked level too
    int sub = 0;
};

class SupplyPins : public SupplySequences, public ::testing::WithParamInterface<Case> {};

TEST_P(SupplyPins, ReachTheirSocketPinsAtTheirLevels) {
    const Case& c = GetParam();
    Start(c.model);
    CurDev.PinStyle = c.row;
    CurDev.Algo = static_cast<std::uint32_t>(c.algo);
    CurDev.AdtNo = static_cast<std::uint32_t>(c.adapter);
    SubAlgo = static_cast<std::uint8_t>(c.sub);
    On(50, 125);
    EXPECT_EQ(VccPins(), c.vcc);
    EXPECT_EQ(GndPins(), c.gnd);
    EXPECT_EQ(VppPins(), c.vpp ? std::vector<int>{c.vpp} : std::vector<int>{});
    for (int p : c.vcc) {
        EXPECT_GE(Board().Millivolts(p), c.vccMvLow) << "VCC at pin " << p;
        EXPECT_LE(Board().Millivolts(p), 5000) << "VCC at pin " << p;
    }
    if (c.vpp) {
        EXPECT_EQ(Board().Millivolts(c.vpp), 12500);
    }
    Off(50);
    EXPECT_FALSE(Board().AnySupplyOn());
    EXPECT_THAT(GndPins(), IsEmpty());
    EXPECT_THAT(Trace().Errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SupplyPins,
    ::testing::Values(
        // DIP28 EPROM with its socket pins given: VCC 38, GND 24, VPP on pin 1 (socket 11).
        Case{"dip28_usb3", 8, 198, 4, 0, {38}, {24}, 11}, Case{"dip28_relays", 4, 198, 4, 0, {38}, {24}, 11},
        Case{"dip28_yorvane", 0, 198, 4, 0, {38}, {24}, 11, 4800}, Case{"dip28_dunmere", 1, 198, 4, 0, {38}, {24}, 11},
        // An SOIC8 on an adapter: the package pins decide (VCC 8, GND 4).
        Case{"soic8_usb3", 8, 190, 13, 0, {28}, {24}, 0}, Case{"soic8_relay", 4, 190, 13, 0, {28}, {24}, 0},
        // A list of socket pins: both VCC pins ramp together.
        Case{"pic40_list", 8, 22, 5, 0, {15, 36}, {16, 35}, 5},
        // Several VCC pins of the package itself: all of them, through the pair ramp.
        Case{"tsop48_package", 8, 227, 13, 0, {12, 37}, {13, 36}, 0},
        // Rules by algorithm and adapter: a VCC pair and one ground switch.
        Case{"pair_rule", 8, 190, 46, 120, {13, 38}, {27}, 0},
        Case{"rule_156", 1, 190, 156, 0, {36}, {24, 25}, 0, 4900, 1},
        // The 5 V byte flash on the parallel-port model grounds through the
        // chip-select outputs 5 and 6 of latch 29, whose relays hold socket
        // pins 15 and 34.
        Case{"cs_outputs", 0, 190, 27, 0, {44}, {15, 34}, 0, 4800}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SupplySequences, NoRuleNoSupplyAndTheStepFails) {
    Start(8);
    CurDev.PinStyle = 2;  // a row nothing is known of
    CurDev.Algo = 13;
    HwFunc.GndOnOff(1);
    HwFunc.VccOnOff(1, 50);
    EXPECT_EQ(UsbFlush(), -1);
    EXPECT_TRUE(HwLinkFailed());
    EXPECT_FALSE(Board().AnySupplyOn());
    EXPECT_THAT(GndPins(), IsEmpty());
    EXPECT_THAT(ui.LogText(), HasSubstr("No supply rule gives the ground pins of package 2"));
    ASSERT_EQ(Connect(8, kConnectCheck), 1) << "the next connection works";
}

TEST_F(SupplySequences, NoProgrammingVoltageSwitchesNothing) {
    Start(8);
    CurDev.PinStyle = 198;
    pg.Vpp = 0;
    HwFunc.VppOnOff(1, 125);
    Send();
    EXPECT_THAT(VppPins(), IsEmpty());
}

// Algorithm 156 moves the programming supply by its sub-algorithm; the two
// parallel-port families differ at 13, and a sub-algorithm without a rule
// keeps the package's own VPP pin (SOIC18 on an adapter: pin 4 is socket 19).
struct VppCase {
    int model, sub, vpp;
};

class SubAlgorithmVpp : public SupplySequences, public ::testing::WithParamInterface<VppCase> {};

TEST_P(SubAlgorithmVpp, MovesTheProgrammingSupply) {
    const VppCase& c = GetParam();
    Start(c.model);
    CurDev.PinStyle = 386;
    CurDev.Algo = 156;
    SubAlgo = static_cast<std::uint8_t>(c.sub);
    HwFunc.VppOnOff(1, 125);
    Send();
    EXPECT_EQ(VppPins(), std::vector<int>{c.vpp});
    EXPECT_EQ(Board().Millivolts(c.vpp), 12500);
    HwFunc.VppOnOff(0, 50);
    Send();
    EXPECT_THAT(VppPins(), IsEmpty());
    EXPECT_FALSE(HwLinkFailed());
}

INSTANTIATE_TEST_SUITE_P(Rules, SubAlgorithmVpp,
                         ::testing::Values(VppCase{1, 13, 11}, VppCase{1, 20, 19}, VppCase{8, 13, 19},
                                           VppCase{8, 16, 25}, VppCase{8, 20, 19}),
                         [](const auto& info) {
                             return "model" + std::to_string(info.param.model) + "_sub" +
                                    std::to_string(info.param.sub);
                         });

TEST_F(SupplySequences, EightSocketModelPowersItsSocketsThroughLatch28) {
    Start(3);
    CurDev.PinStyle = 198;
    CurDev.Adt3No = 1;
    On(50, 125);
    auto switched = [&](const std::string& name) {
        int state = -1;
        for (const auto& e : Trace().Events())
            if (e.kind == sim::TraceKind::Switch && e.text == name) state = e.b;
        return state;
    };
    EXPECT_EQ(switched("socket vcc 0"), 1);
    EXPECT_EQ(switched("socket gnd 1"), 1);
    EXPECT_EQ(switched("socket gnd 2"), 1);
    EXPECT_EQ(Board().SupplyMillivolts(4), 3900) << "5.0 V less the adapter regulator's 1.1 V";
    EXPECT_EQ(VppPins(), std::vector<int>{11});
    EXPECT_EQ(Board().Millivolts(11), 12500);
    Off(50);
    EXPECT_EQ(switched("socket vcc 0"), 0);
    EXPECT_EQ(switched("socket gnd 1"), 0);
    EXPECT_EQ(Board().SupplyMillivolts(4), 1000) << "the parallel-port DACs rest at their lowest, 1.0 V";
    EXPECT_FALSE(Board().AnySupplyOn());
}

TEST(PinLists, ParseOrRefuse) {
    EXPECT_EQ(ParsePinList("15,36"), (std::vector<int>{15, 36}));
    EXPECT_EQ(ParsePinList(" 8 "), std::vector<int>{8});
    EXPECT_THAT(ParsePinList(""), IsEmpty());
    EXPECT_THAT(ParsePinList("8,x"), IsEmpty());
    EXPECT_THAT(ParsePinList("8,"), IsEmpty());
}

}  // namespace
}  // namespace fennick::test
