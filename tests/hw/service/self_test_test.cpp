#include "hw/service/self_test.h"

#include <gmock/gmock.h>

#include "core/log.h"
#include "hw/sim_bench.h"
#include "sim/lpt_programmer.h"
#include "sim/usb_programmer.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class SelfTestBench : public SimBench {
protected:
    sim::UsbProgrammer& Use(int model) {
        auto& p = Plug(model);
        HwModel = model;
        ModelName = DefaultModelName(model);
        return p;
    }
    // The logged line of a test, "" when it was not logged.
    std::string LineOf(const std::string& name) const {
        for (const auto& l : ui.log)
            if (l.size() > 48 && l.compare(48, name.size() + 1, name + ":") == 0) return l;
        return {};
    }
    static std::string Marks(const std::string& line) { return line.substr(0, 48); }
    static void ExpectUnpowered(sim::UsbProgrammer& p) {
        EXPECT_FALSE(p.board().AnySupplyOn());
        for (int pin = 1; pin <= 48; ++pin) EXPECT_FALSE(p.board().Pin(pin).gnd) << pin;
    }
};

struct ModelCase {
    int model;
    std::vector<std::string> lines;
};

class SoundProgrammer : public SelfTestBench, public ::testing::WithParamInterface<ModelCase> {};

// Every test the model offers passes on a sound programmer, and the socket is
// left unpowered.
TEST_P(SoundProgrammer, PassesEveryOfferedTest) {
    auto& p = Use(GetParam().model);
    ASSERT_EQ(SelfTestUsb(SelfTestItemMask(GetParam().model)), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), HasSubstr("Hardware Test PASS!"));
    EXPECT_THAT(ui.LogText(), HasSubstr(SelfTestRuler(0) + "\n" + SelfTestRuler(1)));
    for (const auto& name : GetParam().lines)
        EXPECT_THAT(LineOf(name), HasSubstr(":PASS")) << name << "\n" << ui.LogText();
    EXPECT_THAT(ui.LogText(), Not(HasSubstr(":FAIL")));
    EXPECT_TRUE(Errors(p).empty()) << Errors(p).front();
    EXPECT_TRUE(p.board().Led(1));
    ExpectUnpowered(p);
}

INSTANTIATE_TEST_SUITE_P(
    Models, SoundProgrammer,
    ::testing::Values(
        ModelCase{4, {" Logic", " PullUp & Down", " V12", " V34", " GND", " VCC Relay", " GND Relay", " PIC VPP"}},
        ModelCase{5, {" Logic", " PullUp & Down", " V12", " V34", " GND", " PIC VPP"}},
        ModelCase{6, {" Logic", " PullUp & Down", " V12", " V34", " GND", " PIC VPP"}},
        ModelCase{7, {" Logic", " PullUp & Down", " V12", " V34", " GND", " PIC VPP"}},
        ModelCase{8, {" Logic", " PullUp & Down", " V12", " V34", " GND", " PIC VPP"}},
        ModelCase{9, {" Logic", " PullUp & Down", " V12", " V34", " GND", " PIC VPP"}}));

TEST_F(SelfTestBench, RelayLinesMarkOnlyPinsWithRelays) {
    Use(4);
    ASSERT_EQ(SelfTestUsb(kSelfVccRelay | kSelfGndRelay | kSelfOptional | kSelfLogic | kSelfPull), 1) << ui.LogText();
    const std::string pic = Marks(LineOf(" PIC VPP"));
    EXPECT_EQ(pic[18], '*');
    EXPECT_EQ(pic[37], '*');
    EXPECT_EQ(std::count(pic.begin(), pic.end(), '-'), 46);
    const std::string vcc = Marks(LineOf(" VCC Relay"));
    EXPECT_GT(std::count(vcc.begin(), vcc.end(), '*'), 0);
    EXPECT_GT(std::count(vcc.begin(), vcc.end(), '-'), 0);
}

// A model without ground relays logs a line of 48 '-' that passes.
TEST_F(SelfTestBench, GroundRelayLineWithoutRelaysPasses) {
    Use(5);
    ASSERT_EQ(SelfTestUsb(kSelfGndRelay), 1);
    EXPECT_EQ(LineOf(" GND Relay"), std::string(48, '-') + " GND Relay:PASS");
}

struct FaultCase {
    const char* what;
    int driverPin;
    int switchPin;
    sim::SwitchKind kind;
    int items;
    const char* line;
    int pin;  // the only pin marked X
};

// A driver or switch that does not reach its pin fails that pin alone, in the
// test that uses it; the run fails and the socket is left unpowered.
TEST_F(SelfTestBench, NamesThePinOfAnInjectedFault) {
    const FaultCase cases[] = {
        {"dead driver", 7, 0, sim::SwitchKind::Vcc, kSelfLogic, " Logic", 7},
        {"dead VPP switch", 0, 12, sim::SwitchKind::Vpp, kSelfVpp, " V12", 12},
        {"dead VCC switch", 0, 33, sim::SwitchKind::Vcc, kSelfVcc, " V34", 33},
        {"dead ground switch", 0, 24, sim::SwitchKind::Gnd, kSelfGnd, " GND", 24},
        {"dead PIC VPP switch", 0, 38, sim::SwitchKind::PicVpp, kSelfOptional, " PIC VPP", 38},
    };
    for (const FaultCase& c : cases) {
        for (int model : {5, 9}) {
            SCOPED_TRACE(std::string(c.what) + " on model " + std::to_string(model));
            ui.log.clear();
            NewBus();
            auto& p = Use(model);
            p.faults().deadDriverPin = c.driverPin;
            p.faults().deadSwitchPin = c.switchPin;
            p.faults().deadSwitches = 1u << static_cast<unsigned>(c.kind);
            EXPECT_EQ(SelfTestUsb(c.items | kSelfLogic), -1);
            const std::string line = LineOf(c.line);
            ASSERT_THAT(line, HasSubstr(":FAIL")) << ui.LogText();
            const std::string marks = Marks(line);
            EXPECT_EQ(marks.find('X'), static_cast<std::size_t>(c.pin - 1)) << marks;
            EXPECT_EQ(std::count(marks.begin(), marks.end(), 'X'), 1) << marks;
            EXPECT_THAT(ui.LogText(), HasSubstr("Hardware Test FAIL!"));
            EXPECT_TRUE(p.board().Led(0));
            ExpectUnpowered(p);
        }
    }
}

TEST_F(SelfTestBench, StopIfFailEndsAtTheFirstFailingTest) {
    auto& p = Use(5);
    p.faults().deadDriverPin = 3;
    EXPECT_EQ(SelfTestUsb(kSelfLogic | kSelfVpp | kSelfGnd | kSelfStopIfFail), -1);
    EXPECT_THAT(LineOf(" Logic"), HasSubstr(":FAIL"));
    EXPECT_EQ(LineOf(" V12"), "");
    EXPECT_EQ(LineOf(" GND"), "");
    ui.log.clear();
    EXPECT_EQ(SelfTestUsb(kSelfLogic | kSelfVpp | kSelfGnd), -1);
    EXPECT_THAT(LineOf(" V12"), HasSubstr(":PASS"));
    EXPECT_THAT(LineOf(" GND"), HasSubstr(":PASS"));
}

TEST_F(SelfTestBench, NoProgrammerFails) {
    HwModel = 5;
    ModelName = DefaultModelName(5);
    EXPECT_EQ(SelfTestUsb(kSelfLogic), -1);
}

TEST_F(SelfTestBench, ItemsOutsideTheModelsMaskDoNotRun) {
    Use(5);
    EXPECT_EQ(RunSelfTestItems(kSelfVccRelay | kSelfGndRelay | kSelfStopIfFail, {}), 0);
    EXPECT_EQ(LineOf(" VCC Relay"), "");
    EXPECT_EQ(RunSelfTestItems(0, {}), 0);
    HwModel = 3;
    EXPECT_EQ(RunSelfTestItems(kSelfLogic, [] { return false; }), 0);
    EXPECT_EQ(SelfTestItemMask(1), 0);
    EXPECT_EQ(SelfTestItemMask(3), 0x800D);
}

// Each programmer of a gang is tested; one with a fault fails only its own
// socket, and the whole reports the failure.
TEST_F(SelfTestBench, GangReportsEachSocket) {
    HwModel = 9;
    ModelName = DefaultModelName(9);
    Plug(9, "Y3-00001");
    auto& bad = Plug(9, "Y3-00002");
    Plug(9, "Y3-00003");
    bad.faults().deadDriverPin = 40;
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1);
    ASSERT_EQ(ProgCount, 3);
    const int keep = UsbDevNo;
    EXPECT_EQ(SelfTestGang(kSelfLogic), -1) << ui.LogText();
    EXPECT_EQ(UsbDevNo, keep);
    const std::string log = ui.LogText();
    EXPECT_THAT(log, HasSubstr("Testing gang #3."));
    int fails = 0, passes = 0;
    for (const auto& l : ui.log) {
        fails += l.rfind("Socket #", 0) == 0 && l.find("FAIL.") != std::string::npos;
        passes += l.rfind("Socket #", 0) == 0 && l.find("PASS.") != std::string::npos;
    }
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(passes, 2);
    bad.faults().deadDriverPin = 0;
    ui.log.clear();
    EXPECT_EQ(SelfTestGang(kSelfLogic), 3);
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// The parallel-port programmers: the same scans, read at once.
TEST_F(SelfTestBench, ParallelProgrammerPasses) {
    items[47] = MakeStandIn(47, "pin-level test logic", 8838);
    auto& p = PlugParallel(0);
    HwModel = 0;
    ModelName = DefaultModelName(0);
    LptPortIdx = 1;
    LptBase = 0x378;
    EXPECT_EQ(SelfTestLpt(kSelfLogic | kSelfPull | kSelfVpp | kSelfVcc | kSelfGnd | kSelfOptional), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), HasSubstr("Hardware Test PASS!"));
    EXPECT_FALSE(p.board().AnySupplyOn());
    ui.log.clear();
    p.faults().deadSwitchPin = 9;
    p.faults().deadSwitches = 1u << static_cast<unsigned>(sim::SwitchKind::Vpp);
    SelfTestLpt(kSelfVpp);
    EXPECT_EQ(Marks(LineOf(" V12")).find('X'), 8u) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// Model 3 asks to remove the heads first; its items are Logic, Vpp and Vcc.
TEST_F(SelfTestBench, EightSocketModelAfterTheWarning) {
    for (int item : {1047}) items[item] = MakeStandIn(item, "pin-level test logic", 8838);
    auto& p = PlugParallel(3);
    HwModel = 3;
    ModelName = DefaultModelName(3);
    LptPortIdx = 1;
    LptBase = 0x378;
    int asked = 0;
    EXPECT_EQ(RunSelfTestItems(0xFFFF, [&] { return ++asked, false; }), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(ui.log.empty());
    EXPECT_EQ(RunSelfTestItems(0xFFFF, [&] { return ++asked, true; }), 1) << ui.LogText();
    for (const char* name : {" Logic", " V12", " V34"}) EXPECT_THAT(LineOf(name), HasSubstr(":PASS")) << name;
    EXPECT_EQ(LineOf(" GND"), "");
    EXPECT_FALSE(p.board().AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

class ParallelSelfTest : public SelfTestBench {
protected:
    sim::LptProgrammer& UseParallel(int model) {
        items[47] = MakeStandIn(47, "pin-level test logic", 8838);
        auto& p = PlugParallel(model);
        HwModel = model;
        ModelName = DefaultModelName(model);
        LptPortIdx = 1;
        LptBase = 0x378;
        return p;
    }
};

// Model 0 offers every item, the relay scans included: all pass on a sound
// programmer, and the relay lines test only the pins that have a relay.
TEST_F(ParallelSelfTest, ModelZeroPassesEveryItem) {
    auto& p = UseParallel(0);
    ASSERT_EQ(SelfTestLpt(SelfTestItemMask(0)), 1) << ui.LogText();
    for (const char* name : {" Logic", " PullUp & Down", " V12", " V34", " GND", " VCC Relay", " GND Relay", " PIC VPP"})
        EXPECT_THAT(LineOf(name), HasSubstr(":PASS")) << name << "\n" << ui.LogText();
    for (const char* name : {" VCC Relay", " GND Relay"}) {
        const std::string marks = Marks(LineOf(name));
        EXPECT_GT(std::count(marks.begin(), marks.end(), '*'), 0) << name << " " << marks;
        EXPECT_GT(std::count(marks.begin(), marks.end(), '-'), 0) << name << " " << marks;
    }
    EXPECT_THAT(ui.LogText(), HasSubstr("Hardware Test PASS!"));
    EXPECT_FALSE(p.board().AnySupplyOn());
    EXPECT_TRUE(p.trace().Errors().empty()) << p.trace().Errors().front();
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// On the parallel models too, a driver or switch that does not reach its pin
// fails that pin alone in the line of its test; the relay cases take a pin
// that has the relay.
TEST_F(ParallelSelfTest, NamesThePinOfAnInjectedFault) {
    struct Case {
        int model;
        const char* what;
        bool driver;
        sim::SwitchKind kind;
        int items;
        const char* line;
        int pin;  // 0: the first pin with the circuit
    };
    const Case cases[] = {
        {0, "dead driver", true, sim::SwitchKind::Vcc, kSelfLogic, " Logic", 17},
        {0, "dead VPP switch", false, sim::SwitchKind::Vpp, kSelfVpp, " V12", 40},
        {0, "dead VCC switch", false, sim::SwitchKind::Vcc, kSelfVcc, " V34", 5},
        {0, "dead ground switch", false, sim::SwitchKind::Gnd, kSelfGnd, " GND", 30},
        {0, "dead VCC relay", false, sim::SwitchKind::VccRelay, kSelfVccRelay, " VCC Relay", 0},
        {0, "dead ground relay", false, sim::SwitchKind::GndRelay, kSelfGndRelay, " GND Relay", 0},
        {0, "dead PIC VPP switch", false, sim::SwitchKind::PicVpp, kSelfOptional, " PIC VPP", 19},
        {3, "dead driver", true, sim::SwitchKind::Vcc, kSelfLogic, " Logic", 44},
        {3, "dead VCC switch", false, sim::SwitchKind::Vcc, kSelfVcc, " V34", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " on model " + std::to_string(c.model));
        ui.log.clear();
        auto& p = UseParallel(c.model);
        if (c.model == 3) items[1047] = MakeStandIn(1047, "pin-level test logic", 8838);
        int pin = c.pin;
        if (pin == 0) {
            ASSERT_EQ(SelfTestLpt(c.items), 1) << ui.LogText();
            pin = static_cast<int>(Marks(LineOf(c.line)).find('*')) + 1;
            ASSERT_GT(pin, 0);
            ui.log.clear();
        }
        if (c.driver) {
            p.faults().deadDriverPin = pin;
        } else {
            p.faults().deadSwitchPin = pin;
            p.faults().deadSwitches = 1u << static_cast<unsigned>(c.kind);
        }
        EXPECT_EQ(SelfTestLpt(c.items), -1);
        const std::string line = LineOf(c.line);
        ASSERT_THAT(line, HasSubstr(":FAIL")) << ui.LogText();
        const std::string marks = Marks(line);
        EXPECT_EQ(marks.find('X'), static_cast<std::size_t>(pin - 1)) << marks;
        EXPECT_EQ(std::count(marks.begin(), marks.end(), 'X'), 1) << marks;
        EXPECT_THAT(ui.LogText(), HasSubstr("Hardware Test FAIL!"));
        EXPECT_FALSE(p.board().AnySupplyOn());
    }
}

}  // namespace
}  // namespace fennick::test
