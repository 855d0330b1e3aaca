#include "hw/service/calibration.h"

#include <gmock/gmock.h>

#include <chrono>

#include "hw/lpt/lpt_protocol.h"
#include "hw/sim_bench.h"
#include "hw/usb/usb_primitives.h"
#include "sim/bench_meter.h"
#include "sim/lpt_programmer.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

TEST(MeterReading, DigitsAfterTheFirstCharacterUpToAPlus) {
    struct Case {
        const char* answer;
        bool ok;
        int reading;
    } cases[] = {
        {"+12.34E+0", true, 1234}, {"-0.05E+0", true, 5}, {"+12.34", true, 1234}, {"+1.60E+0", true, 160},
        {"=>", false, 0},          {"", false, 0},        {"#######", false, 0}, {"+12345678.9", false, 0},
    };
    for (const Case& c : cases) {
        int r = -1;
        EXPECT_EQ(ParseMeterReading(c.answer, r), c.ok) << c.answer;
        if (c.ok) {
            EXPECT_EQ(r, c.reading) << c.answer;
        }
    }
}

// A programmer on the bench: the calibration fixture in the socket and the
// meter on serial port 1.
class CalibrationBench : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        for (int item : {47, 2047}) items[item] = MakeStandIn(item, "pin-level test logic", 8838);
        cal.OnLog = [this](const std::string& line) { log += line + "\n"; };
    }
    void TearDown() override {
        meter.reset();
        ResetSerialPortPaths();
        SimBench::TearDown();
    }

    void Meter(sim::Board& board) {
        meter = std::make_unique<sim::BenchMeter>([&board] { return sim::CalibrationFixtureMillivolts(board); });
        ASSERT_TRUE(meter->Ok());
        SetSerialPortPath(1, meter->Path());
    }

    sim::UsbProgrammer& Usb(int model) {
        auto& prog = Plug(model);
        HwModel = model;
        ModelName = DefaultModelName(model);
        Meter(prog.board());
        return prog;
    }

    sim::LptProgrammer& Parallel(int model) {
        auto& prog = PlugParallel(model);
        HwModel = model;
        ModelName = DefaultModelName(model);
        LptPortIdx = 1;
        LptBase = 0x378;
        Meter(prog.board());
        return prog;
    }

    // The level a supply gives at a set level once connected afresh.
    int LevelMv(sim::Board& board, int channel, int level) {
        CurLogic = -1;
        EXPECT_EQ(ConnectProgrammer(kConnectCheck), 1);
        HwFunc.SetLevel(channel, level);
        if (!LptDirect) UsbFlush();
        const int mv = board.SupplyMillivolts(channel);
        HwFunc.SetLevel(channel, 0);
        if (!LptDirect) UsbFlush();
        USB_Func.Close();
        return mv;
    }

    Calibration cal;
    std::string log;
    std::unique_ptr<sim::BenchMeter> meter;
};

struct UsbCase {
    int model;
    int channels;  // blocks written
};

class UsbCalibration : public CalibrationBench, public ::testing::WithParamInterface<UsbCase> {};

// Supplies that are off (by gain and offset) come within 50 mV of every
// level after a calibration and the next connection, and a verify run passes.
TEST_P(UsbCalibration, BringsSuppliesIntoTolerance) {
    const UsbCase c = GetParam();
    auto& prog = Usb(c.model);
    auto& board = prog.board();
    const bool y3 = c.model >= 8;
    // The third generation's own check allows 1.0 V before it calibrates.
    // The others start their search below the first target only when
    // their supplies run low there, as the programmers do.
    const sim::SupplyError errors[6] = {
        {}, {1030, y3 ? -600 : -1100}, {y3 ? 980 : 1040, y3 ? -400 : -1200}, {1020, -300}, {990, -200}, {1000, -300}};
    for (int ch = 1; ch <= 5; ++ch) board.SetSupplyError(ch, errors[ch]);
    const auto before = prog.Eeprom();
    EXPECT_GT(std::abs(LevelMv(board, 1, 120) - 12000), 200);

    ASSERT_EQ(cal.CalRun(false), 1) << log;
    EXPECT_THAT(log, HasSubstr("The linking is Succeeded."));
    EXPECT_THAT(log, HasSubstr("- Done! -"));
    for (int n = 1; n <= c.channels; ++n) EXPECT_THAT(log, HasSubstr("Calibration PASS at V" + std::to_string(n)));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("Calibration PASS at V" + std::to_string(c.channels + 1))));
    const auto& after = prog.Eeprom();
    for (int n = 0; n < 5; ++n) {
        const bool written = n < c.channels;
        const auto at = static_cast<std::ptrdiff_t>(kCalBlockV1 + 256 * n);
        EXPECT_EQ(!std::equal(before.begin() + at, before.begin() + at + 256, after.begin() + at), written) << n;
    }
    EXPECT_THAT(Errors(prog), IsEmpty());

    for (int ch = 1; ch <= 4; ++ch)
        for (int level : {50, 120, 200, 240}) {
            const int mv = LevelMv(board, ch, level);
            EXPECT_NEAR(mv, 100 * level, 50) << "V" << ch << " at " << level;
        }

    log.clear();
    ASSERT_EQ(cal.CalRun(true), 1) << log;
    EXPECT_THAT(log, HasSubstr("Calibration Verify PASS at V" + std::to_string(c.channels)));
    EXPECT_FALSE(board.AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Models, UsbCalibration,
                         ::testing::Values(UsbCase{4, 5}, UsbCase{5, 4}, UsbCase{7, 4}, UsbCase{8, 4}, UsbCase{9, 4}),
                         [](const auto& info) { return "model" + std::to_string(info.param.model); });

TEST_F(CalibrationBench, SupplyCheckOfTheThirdGenerationStopsBeforeAnyChannel) {
    auto& prog = Usb(8);
    prog.board().SetSupplyError(3, {1000, -1200});
    const auto before = prog.Eeprom();
    EXPECT_EQ(cal.CalRun(false), -1);
    EXPECT_THAT(log, HasSubstr("Offset +-10"));
    EXPECT_THAT(log, HasSubstr("V3 Vout:100 Vmes: 88 offset:12"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("V4 Vout")));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("-Set V1")));
    EXPECT_EQ(prog.Eeprom(), before);
}

TEST_F(CalibrationBench, SilentMeterFailsTheChannelInTimeAndWritesNothing) {
    auto& prog = Usb(5);
    cal.Meter().answerTimeoutMs = 100;
    meter->SetBehaviour(sim::BenchMeter::Behaviour::Silent);
    const auto before = prog.Eeprom();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(cal.CalRun(false), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    EXPECT_THAT(log, HasSubstr("The meter gave no reading."));
    EXPECT_THAT(log, HasSubstr("Calibration FAIL at V1"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("Write data to EEPROM")));
    EXPECT_EQ(prog.Eeprom(), before);
    EXPECT_FALSE(prog.board().AnySupplyOn());
}

TEST_F(CalibrationBench, BreakWritesNothingAndNoLinkStopsAtOnce) {
    auto& prog = Usb(5);
    const auto before = prog.Eeprom();
    int exchanges = 0;
    cal.OnLog = [&](const std::string& line) {
        log += line + "\n";
        if (line.rfind("-Set", 0) == 0 && ++exchanges == 20) cal.BreakFlag = true;
    };
    EXPECT_EQ(cal.CalRun(false), -1);
    EXPECT_THAT(log, HasSubstr("User Break!!!"));
    EXPECT_EQ(prog.Eeprom(), before);

    log.clear();
    cal.Port = 3;  // nothing there
    EXPECT_EQ(cal.CalRun(false), -1);
    EXPECT_EQ(log, "The linking is Failed.\n");
}

TEST_F(CalibrationBench, EightSocketModelIsRefused) {
    Parallel(3);
    EXPECT_EQ(cal.CalRun(false), -1);
    EXPECT_THAT(log, HasSubstr("not available"));
}

TEST_F(CalibrationBench, FailedEepromWriteIsNoPass) {
    auto& prog = Usb(5);
    prog.board().SetSupplyError(1, {1030, -1100});
    // The cable goes at the first block's write.
    int written = 0;
    cal.OnLog = [&](const std::string& line) {
        log += line + "\n";
        if (line.rfind("Write data to EEPROM", 0) == 0 && ++written == 1) prog.faults().failTransferAt = prog.Transfers() + 1;
    };
    EXPECT_EQ(cal.CalRun(false), -1);
    EXPECT_THAT(log, HasSubstr("EEPROM write failed."));
    EXPECT_THAT(log, HasSubstr("Calibration FAIL at V1"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("Calibration PASS")));
}

class LptCalibration : public CalibrationBench, public ::testing::WithParamInterface<int> {};

TEST_P(LptCalibration, RecordHoldsTheFoundCodesAndItsCheck) {
    const int model = GetParam();
    auto& prog = Parallel(model);
    auto& board = prog.board();
    // Low enough that every search starts below 2.0 V.
    for (int ch = 1; ch <= 4; ++ch) board.SetSupplyError(ch, {1040, model == 1 && ch <= 2 ? -1500 : -300});
    ASSERT_EQ(cal.CalRun(false), 1) << log;
    EXPECT_THAT(log, HasSubstr("Calibration PASS!"));
    // The record the next connection reads.
    std::array<std::uint8_t, 128> rec{};
    for (std::size_t w = 0; w < 64; ++w) {
        rec[2 * w] = static_cast<std::uint8_t>(prog.Eeprom()[w]);
        rec[2 * w + 1] = static_cast<std::uint8_t>(prog.Eeprom()[w] >> 8);
    }
    EXPECT_TRUE(IdentityRecordValid(rec));
    const int channels = model == 1 ? 2 : 4;
    for (int c = 0; c < channels; ++c) EXPECT_EQ(rec[static_cast<std::size_t>(28 + 25 * c)], 0) << c;
    EXPECT_THAT(prog.trace().Errors(), IsEmpty());

    // Levels within 0.2 V after the next connection (one DAC step is 0.1 V).
    // Model 1 calibrates its programming supply and its VCC (channel 4's DAC).
    constexpr int kModel1Channels[2] = {1, 4};
    for (int c = 0; c < channels; ++c) {
        const int ch = model == 1 ? kModel1Channels[c] : c + 1;
        for (int level : {50, 120, 200}) EXPECT_NEAR(LevelMv(board, ch, level), 100 * level, 200) << ch << " " << level;
    }
    log.clear();
    EXPECT_EQ(cal.CalRun(true), 1) << log;
    EXPECT_THAT(log, HasSubstr("Calibration verify PASS!"));
    EXPECT_FALSE(board.AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Models, LptCalibration, ::testing::Values(0, 1),
                         [](const auto& info) { return "model" + std::to_string(info.param); });

TEST_F(CalibrationBench, UsbIdentityIsWrittenInUpperCaseAndReadBack) {
    auto& prog = Usb(8);
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1);
    std::string rev, serial;
    cal.OnIdentity = [&](const std::string& r, const std::string& s) {
        rev = r;
        serial = s;
    };
    ASSERT_EQ(cal.SerialNoWrite("1.2c", "ab-00042"), 1) << log;
    EXPECT_THAT(log, HasSubstr("Update EEPROM data PASS!!!"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(prog.Eeprom().data()) + 7976, 4), "1.2C");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(prog.Eeprom().data()) + 7992, 8), "AB-00042");
    EXPECT_EQ(serial, "AB-00042");
    // The next connection reads it, and still takes the programmer as ours.
    USB_Func.Close();
    IdBuf.fill(0);
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(IdBuf.data()) + kIdSerialOffset, 8), "AB-00042");
    log.clear();
    ASSERT_EQ(cal.SerialNoRead(), 1);
    EXPECT_EQ(rev, "1.2C");
    EXPECT_THAT(log, HasSubstr("Serial Info"));
    EXPECT_THAT(Errors(prog), IsEmpty());
}

TEST_F(CalibrationBench, ParallelIdentityWriteIsCheckedByReadingBack) {
    auto& prog = Parallel(0);
    std::string rev, serial;
    cal.OnIdentity = [&](const std::string& r, const std::string& s) {
        rev = r;
        serial = s;
    };
    ASSERT_EQ(cal.SerialNoWrite("2.1", "7654321"), 1) << log;
    std::array<std::uint8_t, 128> rec{};
    for (std::size_t w = 0; w < 64; ++w) {
        rec[2 * w] = static_cast<std::uint8_t>(prog.Eeprom()[w]);
        rec[2 * w + 1] = static_cast<std::uint8_t>(prog.Eeprom()[w] >> 8);
    }
    EXPECT_TRUE(IdentityRecordValid(rec));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()) + 4, 7), "7654321");
    IdBuf.fill(0);
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(IdBuf.data()) + 4, 7), "7654321");
    EXPECT_EQ(rev, std::string("2.1") + '\x7F');
    EXPECT_EQ(serial, std::string("7654321") + '\x7F');
}

}  // namespace
}  // namespace fennick::test
