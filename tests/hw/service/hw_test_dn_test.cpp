// The Dunmere's socket-pin test and its signature read, on the simulated
// model 1: a sound programmer passes every scan, a short between two pins
// fails both in the drive scan, and the signature read refuses a missing pin
// count before switching anything.
#include "hw/service/hw_test_dn.h"

#include <gmock/gmock.h>

#include <initializer_list>
#include <tuple>
#include <vector>

#include "core/sv_fields.h"
#include "hw/sim_bench.h"
#include "platform/stand_in.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class HwTestDnBench : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        items[2047] = MakeStandIn(2047, "pin-level logic", 5302);
        prog = &PlugParallel(1);
        HwModel = 1;
        CurDev.DownNo = 4;
        LptPortIdx = 1;
        LptBase = 0x378;
        svSound.Set(1);
        ASSERT_EQ(Connect(1, kConnectStartup), 1) << ui.LogText();
    }
    bool AnySwitchClosed() const {
        for (const auto& e : prog->trace().Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0) return true;
        return false;
    }
    sim::LptProgrammer* prog = nullptr;
};

TEST_F(HwTestDnBench, SoundProgrammerPassesEveryScan) {
    HwTestDn();
    for (const char* line : {" Logic: PASS!", " Vpp: PASS!", " Vcc R: PASS!", " Gnd R: PASS!", "Hardware Test Pass!"})
        EXPECT_TRUE(ui.LogHas(line)) << line << "\n" << ui.LogText();
    EXPECT_EQ(ui.beeps, std::vector<bool>{true}) << "the success sound";
    EXPECT_EQ(HwTestLineOf(0), std::string(40, '1'));
    // Pins without a programming-supply switch are not tested in that scan.
    const std::string vpp = HwTestLineOf(1);
    EXPECT_EQ(vpp[0], '*') << "socket pin 5 has a programming-supply switch";
    EXPECT_EQ(vpp[1], '-') << "socket pin 6 has none";
    EXPECT_EQ(std::count(vpp.begin(), vpp.end(), '*'), 16);
    // Eleven pins each have a VCC and a ground switch; pin 5 has neither.
    for (int scan : {2, 3}) {
        const std::string line = HwTestLineOf(scan);
        EXPECT_EQ(std::count(line.begin(), line.end(), '*'), 11) << line;
        EXPECT_EQ(line[0], '-') << line;
    }
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_EQ(CurLogic, 4) << "the device's logic is back";
    EXPECT_THAT(prog->trace().Errors(), IsEmpty());
}

// Two shorted pins each read the other's drive: both fail in "Logic", and
// the overall verdict is a failure.
TEST_F(HwTestDnBench, AShortFailsBothPinsInTheDriveScan) {
    prog->faults().shortPinA = 20;
    prog->faults().shortPinB = 21;
    HwTestDn();
    EXPECT_TRUE(ui.LogHas(" Logic: FAIL!")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Hardware Test Fail!")) << ui.LogText();
    EXPECT_EQ(ui.beeps, std::vector<bool>{false}) << "the failure sound";
    const std::string logic = HwTestLineOf(0);
    EXPECT_EQ(logic[20 - 5], 'X');
    EXPECT_EQ(logic[21 - 5], 'X');
    EXPECT_EQ(std::count(logic.begin(), logic.end(), 'X'), 2) << logic;
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

// A VCC switch that never closes fails its own pin in "Vcc R".
TEST_F(HwTestDnBench, ADeadSwitchFailsItsPin) {
    prog->faults().deadSwitchPin = 38;
    prog->faults().deadSwitches = 1u << static_cast<unsigned>(sim::SwitchKind::Vcc);
    HwTestDn();
    EXPECT_TRUE(ui.LogHas(" Vcc R: FAIL!")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Vpp: PASS!")) << ui.LogText();
    EXPECT_EQ(HwTestLineOf(2)[38 - 5], 'X');
}

// The signature of a 28-pin EPROM comes back with 12 V on A9; without a
// pin count nothing is switched at all.
TEST_F(HwTestDnBench, SignatureReadNeedsAPinCount) {
    prog->board().InsertChip("AT27C256R", sim::MakeChipModel("AT27C256R"), "");
    int mfg = 0, dev = 0;
    prog->trace().Clear();
    EXPECT_EQ(ReadIdDn(0, &mfg, &dev), -1);
    EXPECT_TRUE(ui.LogHas("no pin count chosen")) << ui.LogText();
    EXPECT_FALSE(AnySwitchClosed());

    ASSERT_EQ(ReadIdDn(28, &mfg, &dev), 1);
    EXPECT_EQ(mfg, 0x1E);
    EXPECT_EQ(dev, 0x8C);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_TRUE(prog->board().Sock().damage.empty());
}

// The signature read's supplies, switches and pin levels in order, for each
// pin count: 12 V and 5 V set, ground on pin 24, the data lines floated,
// pin 9, the chip-enable pin, 32 and 30 high, VCC on the count's VCC pin,
// 12 V on pin 34, then 30/32 low for the manufacturer code, A0 (pin 20)
// high for the device code, and everything back in reverse.
TEST_F(HwTestDnBench, SignatureReadSequenceByPinCount) {
    using K = sim::TraceKind;
    struct Case {
        int pins, ce, vcc;
    };
    for (const Case& c : {Case{32, 39, 40}, Case{28, 37, 38}, Case{24, 5, 36}}) {
        SCOPED_TRACE(c.pins);
        prog->trace().Clear();
        int mfg = 0, dev = 0;
        ASSERT_EQ(ReadIdDn(c.pins, &mfg, &dev), 1);
        std::vector<std::tuple<K, int, int>> expect{{K::Supply, 1, 12000}, {K::Supply, 2, 12000},
                                                    {K::Supply, 3, 5000},  {K::Supply, 4, 5000},
                                                    {K::Switch, 24, 1}};
        for (int p : {21, 22, 23, 25, 26, 27, 28, 29}) expect.emplace_back(K::Pin, p, 2);
        for (int p : {9, c.ce, 32, 30}) expect.emplace_back(K::Pin, p, 1);
        for (auto e : std::initializer_list<std::tuple<K, int, int>>{
                 {K::Switch, c.vcc, 1}, {K::Switch, 34, 1}, {K::Pin, 30, 0}, {K::Pin, 32, 0}, {K::Pin, 20, 1},
                 {K::Pin, 30, 1}, {K::Pin, 32, 1}, {K::Switch, 34, 0}, {K::Switch, c.vcc, 0}})
            expect.push_back(e);
        std::vector<std::tuple<K, int, int>> seen;
        for (const auto& e : prog->trace().Events()) {
            if (e.kind != K::Pin && e.kind != K::Switch && e.kind != K::Supply) continue;
            seen.emplace_back(e.kind, e.a, e.b);
            if (seen.size() == expect.size()) break;
        }
        EXPECT_EQ(seen, expect);
        EXPECT_FALSE(prog->board().AnySupplyOn());
    }
}

}  // namespace
}  // namespace fennick::test
