#include "hw/usb/usb_primitives.h"

#include <gmock/gmock.h>

#include "hw/pin_groups.h"
#include "sim_bench.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

// Through the hardware vector of each USB model to the simulated programmer:
// every switch, level and wait must arrive at the right socket pin with the
// right value. The driver's latch maps and the simulator's are written apart,
// so a slip in either shows here.
class UsbPrimitives : public SimBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SimBench::SetUp();
        prog = &Plug(GetParam());
        ASSERT_EQ(Connect(GetParam(), kConnectStartup), 1) << ui.LogText();
    }
    const sim::Board& B() { return prog->board(); }
    sim::UsbProgrammer* prog = nullptr;
};

TEST_P(UsbPrimitives, ResetLeavesTheSocketAtRest) {
    EXPECT_FALSE(B().AnySupplyOn());
    for (int p = 1; p <= 48; ++p) {
        EXPECT_TRUE(B().Pin(p).driven) << p;
        EXPECT_EQ(B().Pin(p).level, 0) << p;
        EXPECT_FALSE(B().Pin(p).gnd) << p;
    }
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_P(UsbPrimitives, EverySwitchReachesItsPin) {
    for (int p = 1; p <= 48; ++p) {
        HwFunc.VppPin(p, 1);
        HwFunc.VccPin(p, 1);
        HwFunc.GndPin(p, 1);
        ASSERT_EQ(UsbFlush(), 1);
        for (int q = 1; q <= 48; ++q) {
            EXPECT_EQ(B().Pin(q).vpp, q == p) << "VPP of pin " << p << " seen on " << q;
            EXPECT_EQ(B().Pin(q).vcc, q == p) << "VCC of pin " << p << " seen on " << q;
            EXPECT_EQ(B().Pin(q).gnd, q == p) << "ground of pin " << p << " seen on " << q;
        }
        HwFunc.VppPin(p, 0);
        HwFunc.VccPin(p, 0);
        HwFunc.GndPin(p, 0);
        ASSERT_EQ(UsbFlush(), 1);
        EXPECT_FALSE(B().AnySupplyOn());
    }
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_P(UsbPrimitives, PinLevelsGoOutAndComeBack) {
    for (int p = 1; p <= 48; ++p) {
        HwFunc.SetPin(p, p % 3 == 0 ? 2 : p % 2);
        HwFunc.RdPin(p);
    }
    ASSERT_EQ(UsbExecute(), 1);
    for (int p = 1; p <= 48; ++p) {
        if (p % 3 == 0) {
            EXPECT_FALSE(B().Pin(p).driven) << p;
            EXPECT_EQ(HwFunc.GetPin(p), 1) << "a floating pin reads high: " << p;
        } else {
            EXPECT_TRUE(B().Pin(p).driven) << p;
            EXPECT_EQ(B().Pin(p).level, p % 2) << p;
            EXPECT_EQ(HwFunc.GetPin(p), p % 2) << p;
        }
    }
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_P(UsbPrimitives, GroupsWalkTheirPins) {
    PinGroups[1] = {};
    const int pins[] = {3, 17, 40, 48};
    for (int i = 0; i < 4; ++i) PinGroups[1][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pins[i]);
    HwFunc.SetGroup(1, 0, 9, 0b1010);
    HwFunc.RdGroup(1, 0, 9);
    ASSERT_EQ(UsbExecute(), 1);
    EXPECT_EQ(B().Pin(17).level, 1);
    EXPECT_EQ(B().Pin(48).level, 1);
    EXPECT_EQ(B().Pin(3).level, 0);
    EXPECT_EQ(HwFunc.GetGroup(1, 0, 9), 0b1010u);
    HwFunc.FloatGroup(1, 1, 2);
    UsbFlush();
    EXPECT_FALSE(B().Pin(17).driven);
    EXPECT_FALSE(B().Pin(40).driven);
    EXPECT_TRUE(B().Pin(3).driven);
    PinGroups[1] = {};
}

TEST_P(UsbPrimitives, SupplyLevelsArriveInTenthsOfAVolt) {
    struct Case {
        int channel, level;
    } cases[] = {{0, 33}, {0, 50}, {1, 125}, {2, 210}, {3, 50}, {4, 33}, {4, 18}, {5, 120}};
    for (const auto& c : cases) {
        HwFunc.SetLevel(c.channel, c.level);
        ASSERT_EQ(UsbFlush(), 1);
        EXPECT_EQ(B().SupplyMillivolts(c.channel), 100 * c.level) << "channel " << c.channel;
    }
    HwFunc.SetLevel(1, 13);  // too low for a programming supply: off
    UsbFlush();
    EXPECT_EQ(B().SupplyMillivolts(1), 0);
    HwFunc.SetLevel(3, 300);
    EXPECT_TRUE(ui.LogHas("30.0 V is beyond"));
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_P(UsbPrimitives, WaitsTakeTheirTimeOnTheProgrammer) {
    for (std::uint32_t ms : {1u, 75u, 1000u}) {
        const auto t0 = port->Clock()->NowUs();
        HwFunc.DelayMs(ms);
        ASSERT_EQ(UsbFlush(), 1);
        const auto t = port->Clock()->NowUs() - t0;
        EXPECT_GE(t, 1000u * ms) << ms << " ms";
        EXPECT_LE(t, 1000u * ms + 20) << ms << " ms";
    }
}

TEST_P(UsbPrimitives, ResultLedsAndRelays) {
    HwFunc.ResultLed(1);
    EXPECT_TRUE(B().Led(1));
    HwFunc.ResultLed(-1);
    EXPECT_TRUE(B().Led(0));
    const bool model4 = GetParam() == 4;
    EXPECT_EQ(HwFunc.VccRelayPin(34, 2), model4 ? 1 : -1);
    HwFunc.VccRelayPin(34, 1);
    HwFunc.GndRelayPin(24, 1);
    UsbFlush();
    EXPECT_EQ(B().Pin(34).vccRelay, model4);
    EXPECT_EQ(B().Pin(24).gndRelay, model4);
    EXPECT_EQ(B().Pin(24).gnd, !model4) << "without a relay the ground switch serves";
}

INSTANTIATE_TEST_SUITE_P(Models, UsbPrimitives, ::testing::Values(4, 5, 6, 7, 8, 9));

TEST_F(SimBench, ClockBelowOneMegahertzDoesNotDivideByZero) {
    Plug(8);
    ASSERT_EQ(Connect(8, kConnectStartup), 1);
    UsbSetClk(500);
    UsbSetClk(12000);
    EXPECT_EQ(UsbQueue[UsbQueueLen - 2], 1);
    EXPECT_EQ(UsbQueue[UsbQueueLen - 4], 23);
}

}  // namespace
}  // namespace fennick::test
