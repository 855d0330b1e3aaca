#include "hw/service/insertion_test.h"

#include <gmock/gmock.h>

#include "sim_bench.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A 28-pin EPROM seated at the bottom of the socket (socket pins 11 to 38),
// on a parallel-port and on USB programmers of both generations.
class InsertionTest : public SimBench, public ::testing::WithParamInterface<int> {
protected:
    static constexpr std::uint64_t kEprom28Pins = 0x3FFFFFFC00;  // socket pins 11..38

    void SetUp() override {
        SimBench::SetUp();
        ResetInsertionTest();
        const int model = GetParam();
        items[47] = MakeStandIn(47, "pin-level test logic", 8838);
        CurDev.DownNo = 4;
        if (model <= 3) {
            lpt = &PlugParallel(model);
            LptPortIdx = 1;
            LptBase = 0x378;
        } else {
            usb = &Plug(model);
        }
        ASSERT_EQ(Connect(model, kConnectStartup), 1) << ui.LogText();
        Svc().PostGangStatus = [this](int code) { gang.push_back(code); };
        CurDev.Algo = 4;
        CurDev.PinStyle = 198;  // DIP28, ground on package pin 14
        CurDev.TestInsData = kEprom28Pins;
        CurOp = 1;
        Seat("M27C256B");
    }

    sim::Board& Board() { return lpt ? lpt->board() : usb->board(); }
    sim::Faults& Faults() { return lpt ? lpt->faults() : usb->faults(); }
    std::vector<std::string> SimErrors() { return lpt ? lpt->trace().Errors() : usb->trace().Errors(); }
    void Seat(const std::string& device) {
        if (lpt)
            static_cast<sim::SimPortIo&>(ThePortIo()).SelectDevice(device);
        else
            port->SelectDevice(device);
    }

    sim::LptProgrammer* lpt = nullptr;
    sim::UsbProgrammer* usb = nullptr;
    std::vector<int> gang;
};

TEST_P(InsertionTest, PassesASeatedChip) {
    EXPECT_EQ(InsertTestWin(), 1);
    EXPECT_THAT(ui.questions, IsEmpty());
    EXPECT_EQ(InsGndPin, 24);
    for (int p = 11; p <= 38; ++p) EXPECT_EQ(InsMeasured[static_cast<std::size_t>(p - 1)], 0) << p;
    EXPECT_EQ(InsMeasured[0], 1) << "no chip pin at socket pin 1";
    EXPECT_EQ(InsertTestPattern(), 0);
    EXPECT_FALSE(Board().AnySupplyOn());
    EXPECT_THAT(SimErrors(), IsEmpty());
}

TEST_P(InsertionTest, AnEmptySocketIsReportedAndTheAnswerDecides) {
    Seat("no model for this device");
    ui.answers = {true};
    EXPECT_EQ(InsertTestWin(), -1) << "Yes aborts";
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_THAT(ui.questions[0], HasSubstr("Socket is empty."));
    EXPECT_THAT(gang, ::testing::ElementsAre(0x90001));
    ui.answers = {false};
    EXPECT_EQ(InsertTestWin(), 1) << "No goes on";
    EXPECT_EQ(InsertTestPattern(), 1);
}

TEST_P(InsertionTest, AnOpenPinIsNamedByItsDevicePin) {
    Faults().openPin = 13;  // package pin 3
    EXPECT_EQ(InsertTestWin(), 1) << "the user chose to go on";
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_THAT(ui.questions[0], HasSubstr("Poor contact pin number 3!"));
    EXPECT_THAT(gang, ::testing::ElementsAre(0x90002));
    EXPECT_THAT(ui.LogText(), ::testing::Not(HasSubstr("socket number")));
}

TEST_P(InsertionTest, ReportsPinsByCountAndAdapter) {
    struct Case {
        std::uint64_t expect;
        const char* text;
        int code;
    };
    // Socket pins 1 to 5 hold no chip pin: each one asked for fails. Adapter 5
    // reports socket pin numbers.
    const Case cases[] = {
        {kEprom28Pins | (0x1Full << 43), "Device insertion error or damaged device.", 0x90003},
        {kEprom28Pins | (0xFull << 44), "Poor contact pin number 1,2,3,4!", 0x90002},
    };
    CurDev.AdtNo = 5;
    for (const Case& c : cases) {
        ui.questions.clear();
        ui.log.clear();
        gang.clear();
        CurDev.TestInsData = c.expect;
        EXPECT_EQ(InsertTestWin(), 1);
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_THAT(ui.questions[0], HasSubstr(c.text));
        EXPECT_THAT(gang, ::testing::ElementsAre(c.code));
    }
    EXPECT_THAT(ui.LogText(), HasSubstr("The pin number indicates the programmer's socket number."));
}

TEST_P(InsertionTest, IdentifiesTheSeatedEprom) {
    int mfg = 0, dev = 0, pins = 0;
    EXPECT_EQ(HwFunc.ModelTest(&mfg, &dev, &pins), 1) << ui.LogText();
    EXPECT_EQ(pins, 28);
    EXPECT_EQ(mfg, 0x20);
    EXPECT_EQ(dev, 0x8D);
    EXPECT_FALSE(Board().AnySupplyOn());
    EXPECT_THAT(Board().Sock().damage, IsEmpty());
    Seat("no model for this device");
    EXPECT_EQ(HwFunc.ModelTest(&mfg, &dev, &pins), -4);
}

TEST_P(InsertionTest, ThePullOfTheDriversReachesUndrivenPins) {
    Seat("no model for this device");
    HwFunc.Reset();
    auto floating = [&](int pin) {
        HwFunc.SetPin(pin, 2);
        if (LptDirect) return HwFunc.RdPin(pin);
        HwFunc.RdPin(pin);
        return UsbExecute() == 1 ? HwFunc.GetPin(pin) : -1;
    };
    if (LptDirect) {
        HwFunc.WrReg(13, 4);
    } else {
        HwFunc.SetPull(1, 50);
    }
    EXPECT_EQ(floating(30), 1) << "pulled up";
    if (LptDirect) {
        HwFunc.WrReg(13, 12);
    } else {
        HwFunc.SetPullMode(0);
    }
    EXPECT_EQ(floating(30), 0) << "pulled down";
    HwFunc.GndPin(30, 1);
    if (LptDirect)
        HwFunc.WrReg(13, 4);
    else
        HwFunc.SetPullMode(1);
    EXPECT_EQ(floating(30), 0) << "grounded";
}

TEST_P(InsertionTest, AnAdapterWithoutGroundRuleIsNotTestedOnAnotherPin) {
    EXPECT_EQ(InsertTestWin(), 1);
    ASSERT_EQ(InsGndPin, 24);
    CurDev.Algo = 46;
    CurDev.AdtNo = 90;
    CurDev.PinStyle = 190;  // on an adapter: no socket pins given
    CurDev.TestInsData = 0x00FF000000;
    EXPECT_EQ(InsertTestWin(), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("No ground pin is known for package 190"));
}

INSTANTIATE_TEST_SUITE_P(Models, InsertionTest, ::testing::Values(0, 4, 8));

class InsertionTestUsb : public SimBench {};

TEST_F(InsertionTestUsb, AFailedOrShortTransferAbortsAndTheNextConnectionWorks) {
    auto& prog = Plug(8);
    CurDev.DownNo = 4;
    ASSERT_EQ(Connect(8, kConnectStartup), 1) << ui.LogText();
    CurDev.PinStyle = 198;
    CurDev.TestInsData = 0x3FFFFFFC00;
    port->SelectDevice("M27C256B");
    // A clean run counts the transfers; the faults then hit the logic
    // download, the contact pattern and the last read.
    CurLogic = -1;
    const int before = prog.Transfers();
    ASSERT_EQ(InsertTestWin(), 1);
    const int run = prog.Transfers() - before;
    ASSERT_GT(run, 4);
    for (int at : {2, run / 2, run}) {
        for (bool shortOne : {false, true}) {
            (shortOne ? prog.faults().shortTransferAt : prog.faults().failTransferAt) = prog.Transfers() + at;
            CurLogic = -1;
            EXPECT_EQ(InsertTestWin(), -1) << "transfer " << at << (shortOne ? " short" : " failed");
            EXPECT_THAT(ui.questions, IsEmpty()) << "an unread socket is no empty socket";
            prog.faults().failTransferAt = prog.faults().shortTransferAt = 0;
            ASSERT_EQ(Connect(8, kConnectCheck), 1) << ui.LogText();
            EXPECT_EQ(InsertTestWin(), 1);
        }
    }
}

TEST_F(InsertionTestUsb, AlgorithmsWithoutContactTestSkipTheChecks) {
    Plug(8);
    ASSERT_EQ(Connect(8, kConnectStartup), 1);
    CurDev.Algo = 50;
    CurOp = 2;
    EXPECT_EQ(InsertTestWin(), 1);
    EXPECT_EQ(InsertTestPattern(), 0);
    CurOp = 1;
    CurDev.PinStyle = 198;
    CurDev.TestInsData = 0x3FFFFFFC00;
    ui.answers = {true};
    // Programming still measures the contacts, though no empty-socket check runs.
    EXPECT_EQ(InsertTestWin(), -1);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_THAT(ui.questions[0], HasSubstr("Device insertion error"));
}

}  // namespace
}  // namespace fennick::test
