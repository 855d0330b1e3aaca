#include "hw/lpt/lpt_protocol.h"

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "core/services.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/maker_values.h"
#include "platform/host_clock.h"
#include "platform/stand_in.h"
#include "sim/sim_port_io.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

class LptTest : public ::testing::Test {
protected:
    void Start(int model, int eepromBits = 10) {
        sim::LptProgrammerSetup s;
        s.model = model;
        s.eepromAddressBits = eepromBits;
        auto port = std::make_unique<sim::SimPortIo>(s, clock);
        prog = &port->Programmer();
        ASSERT_TRUE(port->Open(0x378, nullptr));
        InstallPortIo(std::move(port));
        // The waits between EEPROM clocks go to the programmer's timer.
        const int prescaler = model == 1 ? 18 : 19;
        HwFunc.DelayMs = [prescaler](std::uint32_t ms) { LptDelayMs(prescaler, ms); };
    }
    void SetUp() override {
        ResetProgramState();
        ResetMakerValues();
        ResetHwFunc();
        ClearLinkFailure();
        InstallClock(clock.get());
    }
    void TearDown() override {
        InstallPortIo(nullptr);
        InstallClock(nullptr);
        ClearLinkFailure();
        ResetHwFunc();
    }
    std::uint64_t Elapsed(const std::function<void()>& f) {
        const auto t0 = clock->NowUs();
        f();
        return clock->NowUs() - t0;
    }

    RecordingFrontend ui;
    std::shared_ptr<sim::VirtualClock> clock = std::make_shared<sim::VirtualClock>();
    sim::LptProgrammer* prog = nullptr;
};

TEST_F(LptTest, RegistersGoOutInNibblesAndComeBackThroughTheStatusLines) {
    for (int model : {1, 0}) {
        Start(model);
        LptWrReg(20, 0xA5);
        LptWrReg(3, 0x3C);
        EXPECT_EQ(prog->Register(20), 0xA5);
        EXPECT_EQ(prog->Register(3), 0x3C);
        EXPECT_EQ(LptRdReg(20), 0xA5);
        EXPECT_TRUE(prog->trace().Errors().empty());
    }
}

TEST_F(LptTest, PinLatchPairsDriveTheirPins) {
    Start(1);           // model 1: pair 0 serves socket pins 5 to 12
    LptWrReg(0, 0xFE);  // pin 5 driven, the others floating
    LptWrReg(1, 0x01);
    EXPECT_TRUE(prog->board().Pin(5).driven);
    EXPECT_EQ(prog->board().Pin(5).level, 1);
    EXPECT_FALSE(prog->board().Pin(6).driven);
    EXPECT_EQ(LptRdReg(0) & 1, 1);
}

TEST_F(LptTest, IdentityRecordReadsWithEitherLineLayoutAndEitherSize) {
    struct Case {
        int model, chipBits, readBits, result;
    } cases[] = {{1, 10, 9, 1}, {0, 10, 9, 1}, {3, 6, 9, -1}, {3, 6, 5, 1}};
    for (const auto& c : cases) {
        Start(c.model, c.chipBits);
        IdBuf.fill(0xEE);
        const auto& lines = c.model == 1 ? kModel1Eeprom : kModel0Eeprom;
        EXPECT_EQ(LptEepRead(lines, c.readBits, IdBuf), c.result) << c.model << " " << c.readBits;
        if (c.result == 1) {
            EXPECT_TRUE(IdentityRecordValid(IdBuf));
            EXPECT_EQ(std::string(IdBuf.begin() + 4, IdBuf.begin() + 11), "0000001");
        }
    }
}

TEST_F(LptTest, IdentityWordsAreWrittenOnlyBetweenEnableAndDisable) {
    Start(0);
    std::array<std::uint8_t, 128> rec{};
    rec[2 * 14] = 0x34;
    rec[2 * 14 + 1] = 0x12;
    LptEepWrite(kModel0Eeprom, 14, 14, rec);
    EXPECT_EQ(prog->Eeprom()[14], 0x1234);
    EXPECT_TRUE(prog->trace().Errors().empty());
}

TEST_F(LptTest, TheSmallIdentityChipIsWrittenAtItsOwnAddressWidth) {
    for (int model : {1, 0}) {
        Start(model, 6);
        ASSERT_EQ(LptEepRead(model == 1 ? kModel1Eeprom : kModel0Eeprom, 5, IdBuf), 1);
        const auto before = prog->Eeprom();
        std::array<std::uint8_t, 128> rec{};
        rec[2 * 14] = 0x34;
        rec[2 * 14 + 1] = 0x12;
        LptEepWrite(model == 1 ? kModel1Eeprom : kModel0Eeprom, 14, 14, rec);
        auto expected = before;
        expected[14] = 0x1234;
        EXPECT_EQ(prog->Eeprom(), expected) << "model " << model << ": word 14 only, the maker tag kept";
        EXPECT_TRUE(prog->trace().Errors().empty());
    }
    Start(0, 10);
    ASSERT_EQ(LptEepRead(kModel0Eeprom, 9, IdBuf), 1);
    std::array<std::uint8_t, 128> rec{};
    rec[2 * 40] = 0x78;
    LptEepWrite(kModel0Eeprom, 40, 40, rec);
    EXPECT_EQ(prog->Eeprom()[40], 0x0078) << "the larger chip again at ten bits";
}

TEST_F(LptTest, WaitsRunOnTheProgrammersTimerAndLongOnesAreSplit) {
    Start(1);
    LptTimeBase(18, 1, 10);
    EXPECT_GE(Elapsed([] { LptDelayMs(18, 254); }), 255000u);
    const auto t = Elapsed([] { LptDelayMs(18, 1000); });
    EXPECT_GE(t, 1000000u) << "a count above eight bits must not wrap";
    EXPECT_LT(t, 1010000u);
    EXPECT_EQ(prog->Register(18), 7);
    EXPECT_EQ(prog->Register(16), 10) << "back on the 10-us time base";
    EXPECT_GE(Elapsed([] { LptDelayUnits10us(5000); }), 5000u);
}

TEST_F(LptTest, AProgrammerThatNeverReportsItsTimerFailsTheStep) {
    Start(1);
    prog->faults().neverReady = true;
    EXPECT_EQ(LptTimerWait(10, 10), -1);
    EXPECT_TRUE(HwLinkFailed());
    EXPECT_TRUE(ui.LogHas("does not answer on the parallel port"));
    ClearLinkFailure();
    prog->faults().neverReady = false;
    ThePortIo().Close();  // nothing answers a closed port either
    EXPECT_EQ(LptTimerWait(10, 10), -1);
}

TEST_F(LptTest, LogicImageArrivesBitForBitAndAShortOneIsRefused) {
    Start(1);
    EXPECT_EQ(LptSendLogicImage(MakeStandIn(2047, "pin-level test logic", 5302), kLogicBitsModel1), 1);
    EXPECT_EQ(prog->LogicNumber(), 47);
    EXPECT_EQ(LptSendLogicImage(MakeStandIn(2047, "short", 5301), kLogicBitsModel1), -1);
    EXPECT_TRUE(ui.LogHas("fewer than the 5302 it needs"));
    EXPECT_TRUE(prog->trace().Errors().empty());
}

}  // namespace
}  // namespace fennick::test
