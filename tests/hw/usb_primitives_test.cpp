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
    // The pull level: the second generation stops at 5.0 V, the third takes
    // ten codes a tenth of a volt up to its ten bits.
    const bool gen3 = GetParam() >= 8;
    HwFunc.SetLevel(0, 60);
    UsbFlush();
    EXPECT_EQ(B().SupplyMillivolts(0), gen3 ? 6000 : 5000);
    const std::size_t lines = ui.log.size();
    HwFunc.SetLevel(0, 300);
    UsbFlush();
    EXPECT_EQ(B().SupplyMillivolts(0), gen3 ? 6000 : 5000) << "past the DAC's bits nothing is sent";
    EXPECT_EQ(ui.log.size(), lines + (gen3 ? 1 : 0));
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

// Each channel reads its own table (entry k of channel c at 5888 + 256c + 2k);
// the simulated DACs step 25 mV a code, so the code sent shows in the level.
TEST_P(UsbPrimitives, SupplyCodesComeFromTheChannelsOwnTableWithItsCutOffs) {
    const bool gen3 = GetParam() >= 8;
    auto entry = [](int c, int k, int code) {
        const std::size_t at = kCalibrationOffset + 256 * static_cast<std::size_t>(c) + 2 * static_cast<std::size_t>(k);
        IdBuf[at] = static_cast<std::uint8_t>(code);
        IdBuf[at + 1] = static_cast<std::uint8_t>(0xFC | (code >> 8));  // bits past the ten are not read
    };
    for (int c = 1; c <= 5; ++c)
        for (int k = 0; k < 128; ++k) entry(c, k, 8 * k + c);
    entry(1, 115, 3);     // a worn entry at 23 V
    entry(2, 100, 1020);  // no room for the odd step
    struct Case {
        int channel, level, code;
    } cases[] = {
        {1, 120, 481}, {2, 120, 482},  {3, 50, 203},
        {4, 50, 204},  {5, 120, 485},  {3, 9, 39},  // odd level: 4 codes more
        {1, 13, 0},    {2, 13, 0},     {3, 7, 0},
        {4, 7, 0},     {3, 8, 35},     {5, 12, gen3 ? 53 : 0},  // the cut-off below 1.4 V is the second generation's
        {5, 6, 0},     {1, 230, 1022}, {2, 201, 1020},
    };
    for (const auto& c : cases) {
        HwFunc.SetLevel(c.channel, 0);
        HwFunc.SetLevel(c.channel, c.level);
        ASSERT_EQ(UsbFlush(), 1);
        EXPECT_EQ(B().SupplyMillivolts(c.channel), 25 * c.code) << "channel " << c.channel << " level " << c.level;
    }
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

// Revision B boards, and 6.0A ones that count as revision B, take each DAC
// word alone; the others need the update word after it.
TEST_F(SimBench, DacUpdateWordsFollowTheHardwareRevision) {
    struct Case {
        const char* rev;
        int bytesPerLevel;
    } cases[] = {{"1.0A", 2 * 102}, {"1.0B", 2 * 51}, {"6.0A", 2 * 51}};
    for (const auto& c : cases) {
        NewBus();
        sim::UsbProgrammerSetup s;
        s.model = 5;
        s.vendor = Maker().usbVendor;
        s.makerTag = Maker().makerTag;
        s.hwRev = c.rev;
        auto& prog = port->Plug(s);
        ASSERT_EQ(Connect(5, kConnectCheck), 1) << c.rev;
        ASSERT_EQ(UsbFlush(), 1);
        HwFunc.SetLevel(1, 120);
        EXPECT_EQ(UsbQueueLen, c.bytesPerLevel) << c.rev;
        ASSERT_EQ(UsbFlush(), 1);
        EXPECT_EQ(prog.board().SupplyMillivolts(1), 12000) << c.rev;
        EXPECT_THAT(Errors(prog), IsEmpty()) << c.rev;
    }
}

// A pin already at its level costs nothing; a floating one gets its driver back first.
TEST_F(SimBench, PinWritesSendOnlyWhatChanges) {
    Plug(8);
    ASSERT_EQ(Connect(8, kConnectStartup), 1);
    ASSERT_EQ(UsbFlush(), 1);
    auto queued = [] {
        std::vector<std::pair<int, int>> q;
        for (int i = 0; i + 1 < UsbQueueLen; i += 2) q.push_back({UsbQueue[i + 1], UsbQueue[i]});
        UsbFlush();
        return q;
    };
    using Q = std::vector<std::pair<int, int>>;
    HwFunc.SetPin(5, 0);
    EXPECT_EQ(queued(), Q{}) << "the reset left every pin low";
    HwFunc.SetPin(5, 2);
    EXPECT_EQ(queued(), (Q{{1, 0x04}}));
    HwFunc.SetPin(5, 1);
    EXPECT_EQ(queued(), (Q{{1, 0x44}, {0, 0x44}}));
    HwFunc.SetPin(5, 1);
    EXPECT_EQ(queued(), Q{});
}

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
