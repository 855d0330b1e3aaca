#include "hw/service/calibration.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/program_state.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/maker_values.h"
#include "hw/pin_groups.h"
#include "hw/pin_latch.h"
#include "hw/result_sound.h"
#include "hw/service/supply_measure.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kCalLogic = 47;       // the pin-level logic every bench job runs on
constexpr int kConnectForService = kConnectCheck;
constexpr int kGroundPin = 24;      // the fixture's return
constexpr int kMeterLineMode = 2;   // answers end at the meter's prompt
constexpr int kParallelRecordBits = 9;
constexpr int kMaxCode = 1024;      // ten DAC bits
constexpr int kLastTarget = 2500;   // 25.00 V in 10 mV units
constexpr int kVerifyZeroFrom = 2350;
constexpr int kLptTargetEnd = 260;  // 26.0 V in 0.1 V units: the parallel search ends below it

// The meter's set-up: range and rate fixed, so that readings come in volts
// with two decimals.
constexpr const char* kMeterSetup[] = {"HOLDCLR", "AUTO", "TRIGGER 5", "VDC", "RATE F", "RANGE 3"};

// One channel of the USB calibration: the DAC it moves, where its block
// lies, its first entry and start code, and the hook-up of the fixture.
struct UsbHookup {
    int biasDac, biasCode;
    int vppPin;     // the programming-supply switch closed (0: none)
    int vccPin;     // the VCC switch closed (0: none)
    bool vccRelay;  // VCC through model 4's relay of pin 34 instead
    int drivenPin;  // selects the fixture's meter relay
};

constexpr int kRelayPin = 34;

}  // namespace

struct Calibration::UsbChannel {
    int ordinal;     // 1 to 5 in the log
    int dac;         // DAC channel written while calibrating
    int tableNo;     // channel of the table in IdBuf that the level routines read
    int firstEntry;  // entry k gives k x 0.20 V
    int startCode;
    int missLimit;
    int verifyTolerance;  // 10 mV units
    UsbHookup hook;
};

namespace {

using UsbChannel = Calibration::UsbChannel;

// Models 4 to 7; the fifth row only on model 4.
constexpr UsbChannel kY2Channels[] = {
    {1, 1, 1, 8, 105, 40, 25, {3, 200, 11, 25, false, 4}},
    {2, 2, 2, 8, 105, 40, 25, {3, 200, 12, 25, false, 3}},
    {3, 3, 3, 5, 45, 40, 25, {1, 240, 25, 11, false, 4}},
    {4, 4, 4, 5, 45, 40, 25, {1, 240, 25, 12, false, 3}},
    {5, 4, 5, 7, 30, 40, 25, {1, 240, 25, 0, true, 1}},
};

// Models 8 to 10.
constexpr UsbChannel kY3Channels[] = {
    {1, 1, 1, 5, 35, 35, 7, {3, 200, 11, 25, false, 4}},
    {2, 2, 2, 5, 35, 35, 7, {3, 200, 12, 25, false, 3}},
    {3, 3, 3, 5, 35, 35, 7, {1, 200, 25, 11, false, 4}},
    {4, 4, 4, 5, 35, 35, 7, {1, 200, 25, 12, false, 3}},
};

// The parallel models' hook-up: bias DAC (select and code), switches, the
// pin the fixture's relay listens to, and the start code of the search.
struct LptHookup {
    int biasSelect, biasCode;
    int vppPin, vccPin;
    int drivenPin;
    int startCode;
    int select;  // model 1: the DAC select of the channel being calibrated
};
constexpr LptHookup kModel0Hookup[4] = {
    {3, 60, 11, 25, 4, 30, 0},
    {3, 60, 12, 25, 3, 30, 0},
    {1, 60, 25, 11, 4, 23, 0},
    {1, 60, 25, 12, 3, 23, 0},
};
constexpr LptHookup kModel1Hookup[2] = {
    {4, 50, 11, 34, 8, 32, 1},
    {1, 60, 34, 12, 7, 16, 4},
};

constexpr int kLptMissLimit = 12;
constexpr int kLptTolerance = 2;  // 0.1 V units

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string Printable(const std::uint8_t* p, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '.';
    return s;
}

bool IsParallelModel() { return HwModel == 0 || HwModel == 1 || HwModel == 3; }

}  // namespace

bool ParseMeterReading(const std::string& answer, int& reading) {
    std::string digits;
    for (std::size_t i = 1; i < answer.size() && answer[i] != '+'; ++i)
        if (std::isdigit(static_cast<unsigned char>(answer[i]))) digits += answer[i];
    // A reading has two decimals and at most three places before the point.
    if (digits.empty() || digits.size() > 6) return false;
    reading = std::stoi(digits);
    return true;
}

Calibration::Calibration() = default;

Calibration::~Calibration() {
    BreakFlag = true;
    meter_.Close();
}

void Calibration::Log(const std::string& text) {
    if (!OnLog) return;
    // A line a call; the texts' own line breaks start further lines.
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    std::size_t at = 0;
    for (;;) {
        const std::size_t nl = t.find('\n', at);
        OnLog(t.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
}

bool Calibration::Broken() {
    if (!BreakFlag) return false;
    Log("User Break!!!");
    return true;
}

void Calibration::Instructions() {
    if (IsParallelModel())
        Log(fmt::sprintf("1. Must use %s.", ModelName));
    else
        Log("1. Must use USB 2.0.");
    Log("2. RS232 9600,N,8,1,echo off.");
    Log("3. Use only after assembling heatsink and case completely first.");
    Log("4. Bolt must be tightened onto heatsink before use.");
    Log(HwModel == 1 ? "5. Oscilloscope TEST : V1(7), V4(8)" : "5. Oscilloscope TEST : V1(5), V2(6), V3(7), V4(8)");
}

bool Calibration::MeterCommand(const std::string& command) {
    std::string answer;
    if (!meter_.Transact(command + "\r\n", answer)) return false;
    if (const std::size_t cr = answer.find('\r'); cr != std::string::npos) answer.resize(cr);
    if (command.find("VAL1") == std::string::npos) return true;
    int reading = 0;
    if (!ParseMeterReading(answer, reading)) return false;
    CalReading = reading;
    return true;
}

// A reading for the search; a meter that gives none fails the channel, and
// its last answer is never taken in place of this one.
bool Calibration::MeterReading() {
    if (MeterCommand("*TRG; VAL1?")) return true;
    Log("The meter gave no reading.");
    return false;
}

double Calibration::ElapsedSeconds() const { return static_cast<double>(NowMs() - startMs_) * 0.001; }

void Calibration::WriteDac(int channel, int code) {
    if (HwBusEngine == 1)
        VSoutCalDn3(channel, code);
    else
        VSoutCalY2(channel, code);
}

int Calibration::CalRun(bool verify) {
    BreakFlag = false;
    startMs_ = NowMs();
    if (!meter_.Open(Port, Baud, Parity, kMeterLineMode)) {
        Log("The linking is Failed.");
        return -1;
    }
    Log("The linking is Succeeded.");
    int result = -1;
    if (HwModel == 3 || HwModel == 2 || HwModel < 0 || HwModel > 10) {
        // No hook-up exists for the eight-socket model's supplies.
        Log(fmt::sprintf("Calibration is not available on %s.", ModelName));
    } else if (ConnectProgrammer(kConnectForService) != 1) {
        // The connection has said why.
    } else if (HwFunc.DownLogic(kCalLogic) != 1) {
        Log("The programmer's test logic could not be loaded.");
    } else {
        for (const char* c : kMeterSetup) MeterCommand(c);
        if (IsParallelModel())
            result = CalibrateLpt(verify);
        else if (HwBusEngine == 1)
            result = CalibrateY3(verify);
        else
            result = CalibrateY2(verify);
    }
    meter_.Close();
    if (!IsParallelModel()) USB_Func.Close();
    Log("- Done! -");
    return result;
}

void Calibration::HookUsb(const UsbChannel& ch, bool on) {
    const UsbHookup& h = ch.hook;
    const bool y3 = HwBusEngine == 1;
    if (y3) {
        HwFunc.Reset();
        HwFunc.SetPull(0, 40);
        ReleasePins(1, 48);
    }
    if (on) {
        HwFunc.GndPin(kGroundPin, 1);
        HwFunc.DelayMs(10);
        WriteDac(h.biasDac, h.biasCode);
        if (h.vppPin) HwFunc.VppPin(h.vppPin, 1);
        if (h.vccRelay)
            HwFunc.VccRelayPin(kRelayPin, 1);
        else if (h.vccPin)
            HwFunc.VccPin(h.vccPin, 1);
        HwFunc.DelayMs(y3 ? 10 : 200);
        HwFunc.SetPin(h.drivenPin, 1);
        if (y3) HwFunc.DelayMs(10);
        return;
    }
    if (h.vppPin) HwFunc.VppPin(h.vppPin, 0);
    HwFunc.DelayMs(10);
    if (h.vccRelay)
        HwFunc.VccRelayPin(kRelayPin, 0);
    else if (h.vccPin)
        HwFunc.VccPin(h.vccPin, 0);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(h.drivenPin, 0);
    HwFunc.DelayMs(10);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndPin(kGroundPin, 0);
    HwFunc.Reset();
}

// 1 pass, -1 fail. The table is the working table of a calibration.
int Calibration::CalibrateUsbChannel(const UsbChannel& ch, bool verify, std::array<std::uint16_t, 128>& table) {
    table.fill(0);
    HwFunc.Reset();
    HwFunc.SetPull(0, 40);
    HwFunc.ResultLed(1);
    ReleasePins(1, 48);
    HookUsb(ch, true);
    HwFunc.DelayMs(100);
    if (UsbWaitDone() != 1) {
        Log("The programmer does not answer.");
        HookUsb(ch, false);
        return -1;
    }
    int result = 1;
    if (!verify) {
        int index = ch.firstEntry;
        int target = 20 * index;
        int miss = 0;
        // A channel whose code runs out passes with the entries found.
        for (int code = ch.startCode; code < kMaxCode; ++code) {
            if (Broken()) {
                result = -1;
                break;
            }
            WriteDac(ch.dac, code);
            if (UsbWaitDone() != 1) {
                Log("The programmer does not answer.");
                result = -1;
                break;
            }
            if (!MeterReading()) {
                result = -1;
                break;
            }
            const int r = CalReading;
            Log(fmt::sprintf("-Set V%d MesVol:%2d.%02dV %4d %2d", ch.dac, r / 100, r % 100, code, r - target));
            if (r >= target - 2 && r <= target + 3) {
                Log(fmt::sprintf("Set V%d-> SetVol:%2d.%02dV MesVol:%2d.%02dV %4d %2d", ch.dac, target / 100,
                                 target % 100, r / 100, r % 100, code, r - target));
                table[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(code);
                ++index;
                target += 20;
                code += 5;
                miss = 0;
                if (target > kLastTarget || index >= static_cast<int>(table.size())) break;
            } else if (miss > ch.missLimit) {
                Log(fmt::sprintf("Set V%d-> SetVol:%2d.%02d MesVol:%2d.%02d %4d %2d", ch.dac, target / 100, target % 100,
                                 r / 100, r % 100, code, r - target));
                result = -1;
                break;
            }
            ++miss;
        }
    } else {
        int target = 20 * ch.firstEntry;
        for (int index = ch.firstEntry; index <= 125; ++index, target += 20) {
            if (Broken()) {
                result = -1;
                break;
            }
            const std::size_t at = kCalibrationOffset + 256 * static_cast<std::size_t>(ch.tableNo) + 2 * static_cast<std::size_t>(index);
            const int code = (IdBuf[at] | (IdBuf[at + 1] << 8)) & 0x3FF;
            if (target >= kVerifyZeroFrom && code == 0) break;
            WriteDac(ch.dac, code);
            if (UsbWaitDone() != 1 || !MeterReading()) {
                result = -1;
                break;
            }
            const int r = CalReading;
            Log(fmt::sprintf("Set V%d-> SetVol:%2d.%02dV MesVol:%2d.%02dV %4d %2d", ch.dac, target / 100, target % 100,
                             r / 100, r % 100, code, r - target));
            if (r < target - ch.verifyTolerance || r > target + ch.verifyTolerance) {
                result = -1;
                break;
            }
        }
    }
    HookUsb(ch, false);
    return result;
}

// A channel's table goes into its own 256-byte EEPROM block, little-endian words.
int Calibration::WriteChannelTable(const UsbChannel& ch, const std::array<std::uint16_t, 128>& table) {
    const int address = kCalBlockV1 + 256 * (ch.ordinal - 1);
    Log(fmt::sprintf("Write data to EEPROM at %04X", address));
    std::array<std::uint8_t, kCalBlockBytes> block{};
    for (std::size_t k = 0; k < table.size(); ++k) {
        block[2 * k] = static_cast<std::uint8_t>(table[k]);
        block[2 * k + 1] = static_cast<std::uint8_t>(table[k] >> 8);
    }
    if (UsbEepWrite(address, block) != 1) {
        Log("EEPROM write failed.");
        return -1;
    }
    return 1;
}

int Calibration::CalibrateY2(bool verify) {
    const int channels = HwModel == 4 ? 5 : 4;
    std::array<std::uint16_t, 128> table{};
    for (int i = 0; i < channels; ++i) {
        const UsbChannel& ch = kY2Channels[i];
        int r = CalibrateUsbChannel(ch, verify, table);
        if (r == 1 && !verify) r = WriteChannelTable(ch, table);
        if (r != 1) {
            Log(fmt::sprintf(verify ? "Calibration Verify FAIL at V%d" : "Calibration FAIL at V%d", ch.ordinal));
            BeepResult(-1);
            return -1;
        }
        Log(fmt::sprintf(verify ? "Calibration Verify PASS at V%d" : "Calibration PASS at V%d", ch.ordinal));
        BeepResult(1);
    }
    return 1;
}

int Calibration::SupplyCheckY3() {
    Log("Offset +-10");
    return CheckVoutLevels(10, [this](const std::string& line) { Log(line); });
}

int Calibration::CalibrateY3(bool verify) {
    if (SupplyCheckY3() != 1) {
        Log("The programmer's supplies are too far off to calibrate.");
        HwFunc.ResultLed(-1);
        BeepResult(-1);
        return -1;
    }
    std::array<std::uint16_t, 128> table{};
    int result = 1;
    for (const UsbChannel& ch : kY3Channels) {
        int r = CalibrateUsbChannel(ch, verify, table);
        if (r == 1 && !verify) r = WriteChannelTable(ch, table);
        if (r != 1) {
            Log(fmt::sprintf(verify ? "Calibration Verify FAIL at V%d" : "Calibration FAIL at V%d", ch.ordinal));
            HwFunc.ResultLed(-1);
            UsbFlush();
            BeepResult(-1);
            result = -1;
            break;
        }
        Log(fmt::sprintf(verify ? "Calibration Verify PASS at V%d" : "Calibration PASS at V%d", ch.ordinal));
        HwFunc.ResultLed(1);
        UsbFlush();
        BeepResult(1);
        Log(fmt::sprintf("--------------------------------> %3.2f Sec.", ElapsedSeconds()));
    }
    Log(fmt::sprintf("--------------------------------> %3.2f Sec.", ElapsedSeconds()));
    return result;
}

void Calibration::SetCalDacLpt(int a, int code) {
    HwFunc.WrReg(13, (PinLatch[13] & 0xFC) | (a - 1));
    HwFunc.WrReg(18, std::max(code, 10));
}

void Calibration::SetCalDacDn(int a, int code) {
    HwFunc.WrReg(20, std::max(code, 10));
    HwFunc.WrReg(19, a == 1 ? 1 : 0);
}

void Calibration::HookLpt(int c, bool on) {
    const LptHookup& h = HwModel == 1 ? kModel1Hookup[c] : kModel0Hookup[c];
    if (on) {
        HwFunc.GndPin(kGroundPin, 1);
        HwFunc.DelayMs(10);
        if (HwModel == 1)
            SetCalDacDn(h.biasSelect, h.biasCode);
        else
            SetCalDacLpt(h.biasSelect, h.biasCode);
        HwFunc.VppPin(h.vppPin, 1);
        HwFunc.VccPin(h.vccPin, 1);
        HwFunc.DelayMs(100);
        HwFunc.SetPin(h.drivenPin, 1);
        // Model 0: register 13 selects the DAC of the channel being calibrated.
        // The supply routines leave their own channel in its low bits, which
        // must not add to this one.
        if (HwModel == 0) HwFunc.WrReg(13, (PinLatch[13] & 0xFC) | c);
        return;
    }
    if (HwModel == 0) HwFunc.WrReg(18, 0);
    HwFunc.VppPin(h.vppPin, 0);
    HwFunc.VccPin(h.vccPin, 0);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(h.drivenPin, 0);
    HwFunc.DelayMs(100);
    HwFunc.SetLevels(0, 0, 0, 0);
}

int Calibration::CalibrateLpt(bool verify) {
    HwFunc.RdIdent(kParallelRecordBits);
    std::copy_n(IdBuf.begin(), calRecord_.size(), calRecord_.begin());
    HwFunc.Reset();
    int channels;
    if (HwModel == 0) {
        for (int r : {0, 2, 4, 6, 8, 10}) HwFunc.WrReg(r, 0xFF);
        HwFunc.CSout(29, 3, 1);
        HwFunc.CSout(29, 4, 1);
        PinLatch[0] = 0x0C;
        HwFunc.WrReg(25, 15);
        PinLatch[13] = 0x0C;
        channels = 4;
    } else {
        HwFunc.CSout(31, 1, 1);
        for (int r : {0, 2, 4, 6, 8}) HwFunc.WrReg(r, 0);
        HwFunc.WrReg(13, 0x80);
        HwFunc.WrReg(14, 1);
        channels = 2;
    }
    HwFunc.GndPin(kGroundPin, 1);

    bool failed = false;
    for (int c = 0; c < channels && !failed; ++c) {
        const LptHookup& h = HwModel == 1 ? kModel1Hookup[c] : kModel0Hookup[c];
        const std::size_t base = 28 + 25 * static_cast<std::size_t>(c);
        if (!verify) calRecord_[base] = 0;
        Log(fmt::sprintf("Calibration V%d\n", c + 1));
        HookLpt(c, true);
        HwFunc.DelayMs(100);
        auto writeDac = [&](int code, bool search) {
            if (HwModel == 0)
                HwFunc.WrReg(18, search ? code + 1 : code);
            else
                SetCalDacDn(h.select, code);
        };
        auto read = [&](int& v) {
            if (!MeterCommand("TRG") || !MeterCommand("TRG") || !MeterCommand("VAL1?")) {
                Log("The meter gave no reading.");
                return false;
            }
            v = (CalReading + 5) / 10;
            return true;
        };
        if (!verify) {
            int target = 20;
            int miss = 0;
            for (int code = h.startCode; code <= 255 && target < kLptTargetEnd; ++code) {
                ++miss;
                if (Broken()) {
                    failed = true;
                    break;
                }
                writeDac(code, true);
                HwFunc.DelayMs(10);
                int v = 0;
                if (!read(v)) {
                    failed = true;
                    break;
                }
                const int r = CalReading;
                if (v < target && code != 255) {
                    Log(fmt::sprintf("%3d %02d.%02dV\n", code, r / 100, r % 100));
                } else {
                    calRecord_[base + 1 + static_cast<std::size_t>(target / 10 - 2)] = static_cast<std::uint8_t>(code);
                    Log(fmt::sprintf("%3d   %02d.%02dV  <- Set %d.%dV\n", code, r / 100, r % 100, target / 10,
                                     target % 10));
                    if (code < 248) code += 7;
                    target += 10;
                    miss = 0;
                }
                if (miss >= kLptMissLimit) {
                    failed = true;
                    break;
                }
            }
        } else {
            for (int t = 20; t <= 230; t += 10) {
                if (Broken()) {
                    failed = true;
                    break;
                }
                writeDac(IdBuf[27 + 25 * static_cast<std::size_t>(c) + static_cast<std::size_t>(t / 10)], false);
                HwFunc.DelayMs(10);
                int v = 0;
                if (!read(v)) {
                    failed = true;
                    break;
                }
                const int r = CalReading;
                const bool pass = v >= t - kLptTolerance && v <= t + kLptTolerance;
                Log(fmt::sprintf(pass ? "Testig: %d.%dV Mes : %02d.%02dV  <- PASS\n"
                                      : "Testig: %d.%dV Mes : %02d.%02dV  <- FAIL\n",
                                 t / 10, t % 10, r / 100, r % 100));
                if (!pass) {
                    failed = true;
                    break;
                }
            }
        }
        HookLpt(c, false);
    }
    HwFunc.GndPin(kGroundPin, 0);
    HwFunc.Reset();

    if (verify) {
        Log(failed ? "Calibration verify FAIL!\n" : "Calibration verify PASS!\n");
        BeepResult(failed ? -1 : 1);
        return failed ? -1 : 1;
    }
    if (failed) {
        // Nothing is written after a failed channel or a break.
        Log("Calibration FAIL!\n");
        BeepResult(-1);
        return -1;
    }
    calRecord_[28] = 0;
    const std::string check = IdentityRecordCheck(calRecord_);
    std::memcpy(calRecord_.data() + 24, check.data(), 4);
    std::copy(calRecord_.begin(), calRecord_.end(), IdBuf.begin());
    HwFunc.EraIdent(12, 63);
    HwFunc.WrIdent(12, 63);
    HwFunc.RdIdent(kParallelRecordBits);
    const bool same = std::equal(calRecord_.begin(), calRecord_.end(), IdBuf.begin());
    Log(same ? "Calibration PASS!\n" : "\nEEPROM Program Error!\n");
    RecordDump();
    BeepResult(same ? 1 : -1);
    return same ? 1 : -1;
}

void Calibration::RecordDump() {
    for (int line = 0; line < 8; ++line) {
        std::string s;
        for (int i = 0; i < 16; ++i) s += fmt::sprintf("%02x ", IdBuf[static_cast<std::size_t>(16 * line + i)]);
        Log(s + " " + Printable(IdBuf.data() + 16 * line, 16));
    }
    Log(fmt::sprintf("CheckSum(inside) = %s", std::string(reinterpret_cast<const char*>(IdBuf.data()) + 24, 4)));
    Log(fmt::sprintf("CheckSum         = %s", IdentityRecordCheck(std::span(IdBuf.data(), kIdRecordSize))));
}

void Calibration::UsbDump(int from, int count) {
    for (int a = from; a < from + count; a += 16) {
        std::string s = fmt::sprintf("%04x ", a);
        const int n = std::min(16, from + count - a);
        for (int i = 0; i < n; ++i) s += fmt::sprintf("%02X ", IdBuf[static_cast<std::size_t>(a + i)]);
        Log(s + " " + Printable(IdBuf.data() + a, n));
    }
}

void Calibration::ShowIdentity() {
    if (!OnIdentity) return;
    constexpr char kPad = 0x7F;
    if (IsParallelModel()) {
        std::string rev(reinterpret_cast<const char*>(IdBuf.data()) + 11, 3);
        std::string serial(reinterpret_cast<const char*>(IdBuf.data()) + 4, 7);
        if (serial[6] == ' ' || serial[6] == 0) serial[6] = kPad;
        rev.resize(4, kPad);
        serial.resize(8, kPad);
        OnIdentity(rev, serial);
    } else {
        OnIdentity(std::string(reinterpret_cast<const char*>(IdBuf.data()) + kIdHwRevOffset, 4),
                   std::string(reinterpret_cast<const char*>(IdBuf.data()) + kIdSerialOffset, 8));
    }
}

int Calibration::SerialNoRead() {
    if (IsParallelModel()) {
        if (ConnectProgrammer(kConnectForService) != 1) return -1;
        if (HwFunc.DownLogic(kCalLogic) != 1) {
            Log("The programmer's test logic could not be loaded.");
            return -1;
        }
        HwFunc.Reset();
        HwFunc.ResultLed(1);
        const int r = HwFunc.RdIdent(kParallelRecordBits);
        RecordDump();
        ShowIdentity();
        HwFunc.Reset();
        BeepResult(r == 1 ? 1 : -1);
        return r == 1 ? 1 : -1;
    }
    if (USB_Func.Open() != 1) return -1;
    const int r = UsbEepRead(0, IdBuf);
    USB_Func.Close();
    if (r != 1) {
        Log("The programmer's EEPROM could not be read.");
        BeepResult(-1);
        return -1;
    }
    ShowIdentity();
    struct Block {
        const char* title;
        int at, count;
    };
    constexpr Block kBlocks[] = {{"Header", 0, 16},           {"V1 Data", 6144, 256},     {"V2 Data", 6400, 256},
                                 {"V3 Data", 6656, 256},      {"V4 Data", 6912, 256},     {"Vcc Relay Data", 7168, 256},
                                 {"Serial Info", kSerialInfoBlock, 256}};
    for (std::size_t i = 0; i < std::size(kBlocks); ++i) {
        Log(kBlocks[i].title);
        UsbDump(kBlocks[i].at, kBlocks[i].count);
        if (i >= 2) Log("");
    }
    BeepResult(1);
    return 1;
}

int Calibration::SerialNoWrite(const std::string& hwRevText, const std::string& serialText) {
    if (IsParallelModel()) {
        if (ConnectProgrammer(kConnectForService) != 1) return -1;
        if (HwFunc.DownLogic(kCalLogic) != 1) {
            Log("The programmer's test logic could not be loaded.");
            return -1;
        }
        HwFunc.Reset();
        HwFunc.ResultLed(1);
        // The calibration part of the record stays as the programmer holds it.
        if (HwFunc.RdIdent(kParallelRecordBits) != 1) {
            Log("The programmer's EEPROM could not be read.");
            BeepResult(-1);
            return -1;
        }
        std::fill_n(IdBuf.begin(), 28, 0);
        std::memcpy(IdBuf.data(), Maker().makerTag.data(), std::min<std::size_t>(4, Maker().makerTag.size()));
        for (std::size_t i = 0; i < 3 && i < hwRevText.size(); ++i) IdBuf[11 + i] = static_cast<std::uint8_t>(hwRevText[i]);
        for (std::size_t i = 0; i < 7 && i < serialText.size(); ++i) IdBuf[4 + i] = static_cast<std::uint8_t>(serialText[i]);
        std::copy_n(IdBuf.begin(), calRecord_.size(), calRecord_.begin());
        // Only bytes 0-27 are written: the check covers byte 28 as the
        // programmer keeps it, or the record would no longer be valid.
        const std::string check = IdentityRecordCheck(calRecord_);
        std::memcpy(calRecord_.data() + 24, check.data(), 4);
        std::copy(calRecord_.begin(), calRecord_.end(), IdBuf.begin());
        HwFunc.EraIdent(0, 13);
        HwFunc.WrIdent(0, 13);
        HwFunc.RdIdent(kParallelRecordBits);
        const bool same = std::equal(calRecord_.begin(), calRecord_.end(), IdBuf.begin());
        RecordDump();
        ShowIdentity();
        HwFunc.Reset();
        Log(same ? "Update EEPROM data PASS!!!" : "Update EEPROM data FAIL!!!");
        BeepResult(same ? 1 : -1);
        return same ? 1 : -1;
    }
    std::string rev = "1.0A", serial = "Y2-12345";
    if (HwModel == 8) rev = "1.0B", serial = "Y3-12345";
    if (HwModel == 9) rev = "1.0B", serial = "H2-12345";
    std::string text = BuildIdentityText(HwModel, rev, serial).substr(0, 48);
    const std::string newRev = Upper(hwRevText.substr(0, 7));
    std::copy(newRev.begin(), newRev.end(), text.begin() + 24);
    text[24 + newRev.size()] = '\0';
    const std::string newSerial = Upper(serialText.substr(0, 8));
    std::copy(newSerial.begin(), newSerial.end(), text.begin() + 40);
    if (USB_Func.Open() != 1 || UsbEepRead(0, IdBuf) != 1) {
        USB_Func.Close();
        Log("The programmer's EEPROM could not be read.");
        BeepResult(-1);
        return -1;
    }
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    int r = UsbEepWrite(kIdTextOffset, bytes);
    if (r == 1) {
        r = UsbEepRead(0, IdBuf);
        if (r == 1 && !std::equal(bytes.begin(), bytes.end(), IdBuf.begin() + kIdTextOffset)) r = -1;
    }
    USB_Func.Close();
    UsbDump(kIdTextOffset, 48);
    ShowIdentity();
    Log(r == 1 ? "Update EEPROM data PASS!!!" : "Update EEPROM data FAIL!!!");
    BeepResult(r);
    return r;
}

int Calibration::OscTest() {
    if (ConnectProgrammer(kConnectForService) != 1) return -1;
    if (HwFunc.DownLogic(kCalLogic) != 1) {
        Log("The programmer's test logic could not be loaded.");
        return -1;
    }
    HwFunc.Reset();
    HwFunc.ResultLed(1);
    HwFunc.SetPull(0, 40);
    ReleasePins(1, 48);
    auto switches = [](int on) {
        if (HwModel == 1) {
            HwFunc.CSout(31, 1, on);
            HwFunc.VppPin(11, on);
            HwFunc.VccPin(12, on);
        } else {
            HwFunc.VppPin(5, on);
            HwFunc.VppPin(6, on);
            HwFunc.VccPin(7, on);
            HwFunc.VccPin(8, on);
        }
    };
    switches(1);
    for (int sweep = 0; sweep < 10 && !BreakFlag; ++sweep) {
        HwFunc.DelayMs(2);
        for (int level = 8; level <= 250; ++level) {
            HwFunc.SetLevels(level, level, level, level);
            if (level % 50 == 0) HwFunc.DelayMs(2);
        }
        HwFunc.SetLevels(0, 0, 0, 0);
        if (!IsParallelModel()) UsbFlush();
    }
    switches(0);
    HwFunc.Reset();
    const int r = IsParallelModel() ? 1 : UsbFlush();
    if (!IsParallelModel()) USB_Func.Close();
    BeepResult(r == 1 ? 1 : -1);
    Log(r == 1 ? "Oscilloscope test done." : "The programmer does not answer.");
    return r == 1 ? 1 : -1;
}

int Calibration::LogicTest() {
    if (ConnectProgrammer(kConnectForService) != 1) return -1;
    if (HwFunc.DownLogic(kCalLogic) != 1) {
        Log("The programmer's test logic could not be loaded.");
        return -1;
    }
    HwFunc.Reset();
    HwFunc.ResultLed(1);
    HwFunc.SetPull(0, 50);
    for (int i = 0; i < 1000 && !BreakFlag; ++i) {
        for (int p = 1; p <= 48; ++p) HwFunc.SetPin(p, 1);
        for (int p = 1; p <= 48; ++p) HwFunc.SetPin(p, 0);
    }
    HwFunc.Reset();
    const int r = IsParallelModel() ? 1 : UsbFlush();
    if (!IsParallelModel()) USB_Func.Close();
    BeepResult(r == 1 ? 1 : -1);
    Log(r == 1 ? "Logic test done." : "The programmer does not answer.");
    return r == 1 ? 1 : -1;
}

int Calibration::LedTest() {
    auto sequence = [this]() {
        if (ConnectProgrammer(kConnectForService) != 1) return -1;
        CurLogic = -1;
        if (HwFunc.DownLogic(kCalLogic) != 1) {
            Log("The programmer's test logic could not be loaded.");
            return -1;
        }
        HwFunc.Reset();
        HwFunc.SetPull(0, 50);
        if (IsParallelModel()) {
            for (int i = 0; i < 5; ++i) {
                HwFunc.ResultLed(1);
                if (HwModel == 0)
                    HwFunc.WrReg(13, PinLatch[13] | 4);
                else
                    HwFunc.CSout(31, 1, 1);
                HwFunc.DelayMs(500);
                HwFunc.ResultLed(-1);
                if (HwModel == 0)
                    HwFunc.WrReg(13, PinLatch[13] & 0xFB);
                else
                    HwFunc.CSout(31, 1, 0);
                HwFunc.DelayMs(500);
            }
            HwFunc.Reset();
            return 1;
        }
        constexpr int kStatusLeds = 52;
        if (HwModel != 6) {
            for (int v : {8, 0}) {
                UsbWrReg(kStatusLeds, v);
                UsbFlush();
                if (v) HwFunc.DelayMs(500);
            }
            for (int v : {13, 5}) {
                UsbWrReg(kStatusLeds, v);
                UsbFlush();
                if (v == 13) HwFunc.DelayMs(500);
            }
        }
        HwFunc.ResultLed(1);
        UsbFlush();
        HwFunc.DelayMs(500);
        HwFunc.Reset();
        HwFunc.ResultLed(-1);
        HwFunc.DelayMs(500);
        const int r = UsbFlush();
        HwFunc.Reset();
        USB_Func.Close();
        return r == 1 ? 1 : -1;
    };
    int r = 1;
    if (HwModel == 6) {
        const int kept = UsbDevNo;
        for (int i = 0; i < ProgCount; ++i) {
            const auto& row = ProgList[static_cast<std::size_t>(i)];
            UsbDevNo = (row[0] - '0') * 10 + (row[1] - '0');
            if (sequence() != 1) r = -1;
        }
        UsbDevNo = kept;
    } else {
        r = sequence();
    }
    BeepResult(r);
    Log(r == 1 ? "Led test done." : "Led test FAIL.");
    return r;
}

}  // namespace fennick
