#include "hw/service/calibration.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <sstream>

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
        meter = std::make_unique<sim::BenchMeter>(sim::CalibrationFixtureProbe(board));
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

// What the fixture sees at a reading: the switched pins, the pins driven
// high, and the supply levels.
struct Hookup {
    std::string pins;
    std::array<int, sim::kChannels> mv{};
};

std::string PinSignature(const sim::Board& board) {
    std::string s;
    auto add = [&](const char* tag, auto pred) {
        s += tag;
        for (int p = 1; p <= sim::kPins; ++p)
            if (pred(board.Pin(p))) s += " " + std::to_string(p);
        s += ";";
    };
    add("gnd", [](const sim::PinState& st) { return st.gnd; });
    add("vpp", [](const sim::PinState& st) { return st.vpp; });
    add("vcc", [](const sim::PinState& st) { return st.vcc; });
    add("relay", [](const sim::PinState& st) { return st.vccRelay; });
    add("high", [](const sim::PinState& st) { return st.driven && st.level == 1; });
    return s;
}

// The start code of each channel's search: the code of its first reading
// (USB: the next to last field of the first "-Set" line of a channel;
// parallel: the first field of the line after "Calibration V<n>").
std::vector<int> FirstCodes(const std::string& log, bool parallel) {
    std::vector<int> codes;
    bool want = !parallel;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (parallel) {
            if (want) codes.push_back(std::atoi(line.c_str()));
            want = line.rfind("Calibration V", 0) == 0;
            continue;
        }
        if (line.rfind("Calibration PASS at", 0) == 0) want = true;
        if (want && line.rfind("-Set V", 0) == 0) {
            want = false;
            std::istringstream f(line);
            std::vector<std::string> fields;
            for (std::string w; f >> w;) fields.push_back(w);
            codes.push_back(std::atoi(fields[fields.size() - 2].c_str()));
        }
    }
    return codes;
}

struct HookupRow {
    const char* pins;
    int biasChannel, biasMv;  // USB: the level the bias DAC asks for; 0: not looked at
};

struct HookupCase {
    int model;
    std::vector<HookupRow> rows;
    std::vector<int> startCodes;
};

class CalibrationHookup : public CalibrationBench, public ::testing::WithParamInterface<HookupCase> {};

// Each channel is read with the fixture hooked up as its row says: pin 24 to
// ground, the channel's supply switches, the pin that puts the meter on the
// channel, and the bias level on the other DAC; the search starts at the
// channel's start code.
TEST_P(CalibrationHookup, EachChannelIsReadOnItsOwnRow) {
    const HookupCase c = GetParam();
    sim::Board* board;
    // Supplies off by an offset only, so that the bias level is known.
    std::array<int, sim::kChannels> offset{};
    if (c.model <= 1) {
        board = &Parallel(c.model).board();
        for (int ch = 1; ch <= 4; ++ch) board->SetSupplyError(ch, {1040, c.model == 1 && ch <= 2 ? -1500 : -300});
    } else {
        board = &Usb(c.model).board();
        for (int ch = 1; ch <= 5; ++ch) {
            offset[static_cast<std::size_t>(ch)] = ch <= 2 && c.model < 8 ? -1200 : -300;
            board->SetSupplyError(ch, {1000, offset[static_cast<std::size_t>(ch)]});
        }
    }
    std::vector<Hookup> seen;
    meter = std::make_unique<sim::BenchMeter>([&] {
        std::lock_guard hold(board->Lock());
        const std::string pins = PinSignature(*board);
        if (seen.empty() || seen.back().pins != pins) {
            Hookup h{pins, {}};
            for (int ch = 0; ch < sim::kChannels; ++ch) h.mv[static_cast<std::size_t>(ch)] = board->SupplyMillivolts(ch);
            seen.push_back(h);
        }
        return sim::CalibrationFixtureMillivolts(*board);
    });
    SetSerialPortPath(1, meter->Path());

    ASSERT_EQ(cal.CalRun(false), 1) << log;
    ASSERT_EQ(seen.size(), c.rows.size()) << log;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(seen[i].pins, c.rows[i].pins) << "channel " << i + 1;
        if (c.rows[i].biasMv) {
            const auto bias = static_cast<std::size_t>(c.rows[i].biasChannel);
            EXPECT_EQ(seen[i].mv[bias], c.rows[i].biasMv + offset[bias]) << "channel " << i + 1;
        }
    }
    EXPECT_EQ(FirstCodes(log, c.model <= 1), c.startCodes) << log;
}

// The simulated DAC gives 25 mV a code on these channels.
const HookupRow kUsbRows[] = {
    {"gnd 24;vpp 11;vcc 25;relay;high 4;", 3, 25 * 200},
    {"gnd 24;vpp 12;vcc 25;relay;high 3;", 3, 25 * 200},
    {"gnd 24;vpp 25;vcc 11;relay;high 4;", 1, 25 * 240},
    {"gnd 24;vpp 25;vcc 12;relay;high 3;", 1, 25 * 240},
    {"gnd 24;vpp 25;vcc;relay 34;high 1;", 1, 25 * 240},
};
const HookupRow kY3Rows[] = {
    {"gnd 24;vpp 11;vcc 25;relay;high 4;", 3, 25 * 200},
    {"gnd 24;vpp 12;vcc 25;relay;high 3;", 3, 25 * 200},
    {"gnd 24;vpp 25;vcc 11;relay;high 4;", 1, 25 * 200},
    {"gnd 24;vpp 25;vcc 12;relay;high 3;", 1, 25 * 200},
};

INSTANTIATE_TEST_SUITE_P(
    Models, CalibrationHookup,
    ::testing::Values(HookupCase{4, {std::begin(kUsbRows), std::end(kUsbRows)}, {105, 105, 45, 45, 30}},
                      HookupCase{5, {std::begin(kUsbRows), std::begin(kUsbRows) + 4}, {105, 105, 45, 45}},
                      HookupCase{8, {std::begin(kY3Rows), std::end(kY3Rows)}, {35, 35, 35, 35}},
                      HookupCase{0,
                                 {{"gnd 24;vpp 11;vcc 25;relay;high 4;", 0, 0},
                                  {"gnd 24;vpp 12;vcc 25;relay;high 3;", 0, 0},
                                  {"gnd 24;vpp 25;vcc 11;relay;high 4;", 0, 0},
                                  {"gnd 24;vpp 25;vcc 12;relay;high 3;", 0, 0}},
                                 {30, 30, 23, 23}},
                      HookupCase{1,
                                 {{"gnd 24;vpp 11;vcc 34;relay;high 8;", 0, 0},
                                  {"gnd 24;vpp 34;vcc 12;relay;high 7;", 0, 0}},
                                 {32, 16}}),
    [](const auto& info) { return "model" + std::to_string(info.param.model); });

struct ToleranceCase {
    int model;
    int driftMv;  // every supply moves by this much after the calibration
    bool verifyPasses;
};

class CalibrationTolerance : public CalibrationBench, public ::testing::WithParamInterface<ToleranceCase> {};

// A code is taken when the reading lies 20 mV below to 30 mV above the
// target; a verify accepts 250 mV (models 4-7) or 70 mV (models 8-10) of
// drift from the target.
TEST_P(CalibrationTolerance, SearchWindowAndVerifyLimit) {
    const ToleranceCase c = GetParam();
    auto& board = Usb(c.model).board();
    // Low enough that each search starts below its first target.
    auto offset = [&](int ch) { return c.model < 8 && ch <= 2 ? -1200 : -300; };
    for (int ch = 1; ch <= 4; ++ch) board.SetSupplyError(ch, {1000, offset(ch)});
    ASSERT_EQ(cal.CalRun(false), 1) << log;
    std::istringstream in(log);
    int taken = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Set V", 0) != 0) continue;
        const int deviation = std::atoi(line.substr(line.rfind(' ')).c_str());
        EXPECT_GE(deviation, -2) << line;
        EXPECT_LE(deviation, 3) << line;
        ++taken;
    }
    EXPECT_GT(taken, 4 * 100);

    for (int ch = 1; ch <= 4; ++ch) board.SetSupplyError(ch, {1000, offset(ch) + c.driftMv});
    log.clear();
    EXPECT_EQ(cal.CalRun(true), c.verifyPasses ? 1 : -1) << log;
    EXPECT_THAT(log, HasSubstr(c.verifyPasses ? "Calibration Verify PASS at V4" : "Calibration Verify FAIL at V1"));
}

INSTANTIATE_TEST_SUITE_P(Drift, CalibrationTolerance,
                         ::testing::Values(ToleranceCase{5, 205, true}, ToleranceCase{5, 295, false},
                                           ToleranceCase{5, -225, true}, ToleranceCase{5, -285, false},
                                           ToleranceCase{8, 35, true}, ToleranceCase{8, 105, false},
                                           ToleranceCase{8, -45, true}, ToleranceCase{8, -105, false}),
                         [](const auto& info) {
                             const ToleranceCase& c = info.param;
                             return "model" + std::to_string(c.model) + (c.driftMv < 0 ? "_down" : "_up") +
                                    std::to_string(std::abs(c.driftMv));
                         });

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

// Model 0 searches with the DAC one count above the code it logs and
// stores; model 1 with the code itself. A verify allows 0.2 V either way.
TEST_P(LptCalibration, SearchCodeAndVerifyLimit) {
    const int model = GetParam();
    auto& board = Parallel(model).board();
    const int offset = model == 1 ? -1500 : -300;
    for (int ch = 1; ch <= 4; ++ch) board.SetSupplyError(ch, {1040, ch <= 2 ? offset : -300});
    ASSERT_EQ(cal.CalRun(false), 1) << log;
    // V1's search lines: "code  volts" with the simulated DAC's 0.1 V a count
    // (model 0 from a code of 8 up).
    std::istringstream in(log.substr(0, log.find("Calibration V2")));
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        int code = 0, volts = 0, hundredths = 0;
        if (std::sscanf(line.c_str(), "%d %d.%dV", &code, &volts, &hundredths) != 3) continue;
        const int dac = model == 0 ? code + 1 - 8 : code;
        const int mv = std::max(0, dac * 100 * 1040 / 1000 + offset);
        EXPECT_NEAR(100 * volts + hundredths, mv / 10, 1) << line;
        ++lines;
    }
    EXPECT_GT(lines, 24);

    struct Drift {
        int mv;
        bool passes;
    };
    for (const Drift d : {Drift{150, true}, Drift{-50, true}, Drift{500, false}, Drift{-350, false}}) {
        for (int ch = 1; ch <= 4; ++ch) board.SetSupplyError(ch, {1040, (ch <= 2 ? offset : -300) + d.mv});
        log.clear();
        EXPECT_EQ(cal.CalRun(true), d.passes ? 1 : -1) << d.mv << "\n" << log;
    }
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
