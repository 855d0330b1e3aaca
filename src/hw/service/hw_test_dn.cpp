#include "hw/service/hw_test_dn.h"

#include <array>
#include <cstdint>
#include <functional>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/lpt/dunmere.h"
#include "hw/pin_groups.h"
#include "hw/result_sound.h"

namespace fennick {
namespace {

// The 40-pin socket: socket pins 5 to 44 of the 48-pin numbering.
constexpr int kFirstPin = 5, kLastPin = 44;
constexpr int kLinePins = kLastPin - kFirstPin + 1;
constexpr int kTestLogic = 70, kGroundLogic = 47;
constexpr int kPass = 1, kFail = -1, kUntested = 2;

std::array<std::string, 4> lastLines;

// The programmer's reset however a routine is left: every switch open,
// every driver released.
struct ResetOnExit {
    ResetOnExit() = default;
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;
    ~ResetOnExit() { HwFunc.Reset(); }
};

int Ix(int pin) { return pin - kFirstPin; }

void FloatAll() {
    for (int p = kFirstPin; p <= kLastPin; ++p) HwFunc.SetPin(p, 2);
}

// Reading of every pin: true when only `pin` reads `onLevel`.
bool AloneAt(int pin, int onLevel, std::string* digits) {
    bool alone = true;
    for (int q = kFirstPin; q <= kLastPin; ++q) {
        const int v = HwFunc.RdPin(q) ? 1 : 0;
        if (digits) (*digits)[static_cast<std::size_t>(Ix(q))] = static_cast<char>('0' + v);
        const int expect = q == pin ? onLevel : 1 - onLevel;
        if (v != expect) alone = false;
    }
    return alone;
}

struct ScanResult {
    std::string line;
    std::array<int, kLinePins> results{};
};

// Every pin driven high in turn.
ScanResult LogicScan() {
    HwFunc.SetPull(0, 50);
    HwFunc.SetLevels(50, 50, 50, 50);
    FloatAll();
    ScanResult r;
    r.line.assign(kLinePins, '0');
    for (int p = kFirstPin; p <= kLastPin; ++p) {
        HwFunc.SetPin(p, 1);
        HwFunc.Delay(10);
        std::string digits(kLinePins, '0');
        const bool ok = AloneAt(p, 1, &digits);
        r.line[static_cast<std::size_t>(Ix(p))] = digits[static_cast<std::size_t>(Ix(p))];
        r.results[static_cast<std::size_t>(Ix(p))] = ok ? kPass : kFail;
        HwFunc.SetPin(p, 2);
    }
    return r;
}

// Each pin that a switch of the kind reaches, switched on alone.
ScanResult SwitchScan(DnSwitch kind, const std::function<void(int, int)>& sw, int onLevel,
                      const std::function<void()>& settle) {
    ScanResult r;
    r.line.assign(kLinePins, '-');
    r.results.fill(kUntested);
    for (int p = kFirstPin; p <= kLastPin; ++p) {
        if (!DnSwitchReaches(kind, p)) continue;
        r.line[static_cast<std::size_t>(Ix(p))] = '*';
        sw(p, 1);
        settle();
        r.results[static_cast<std::size_t>(Ix(p))] = AloneAt(p, onLevel, nullptr) ? kPass : kFail;
        sw(p, 0);
    }
    return r;
}

int Report(int scan, const char* name, ScanResult r) {
    int verdict = kPass;
    for (int i = 0; i < kLinePins; ++i)
        if (r.results[static_cast<std::size_t>(i)] == kFail) {
            r.line[static_cast<std::size_t>(i)] = 'X';
            verdict = kFail;
        }
    lastLines[static_cast<std::size_t>(scan)] = r.line;
    DbgPrintf("%s %s", r.line, name);
    LogPrintf(verdict == kPass ? " %s: PASS!" : " %s: FAIL!", name);
    return verdict;
}

std::string Ruler(bool tens) {
    std::string s;
    for (int n = 1; n <= kLinePins; ++n) s += static_cast<char>('0' + (tens ? n / 10 : n % 10));
    return s;
}

}  // namespace

const std::string& HwTestLineOf(int scan) { return lastLines.at(static_cast<std::size_t>(scan)); }

void HwTestDn() {
    lastLines = {};
    if (ConnectProgrammer(kConnectCheck) != 1) {
        BeepResult(kFailure);
        return;
    }
    DbgPrintf("%s", Ruler(true));
    DbgPrintf("%s", Ruler(false));
    int result = kSuccess;
    {
        ResetOnExit scope;
        DownLogicNoDn(kTestLogic);
        HwFunc.Reset();
        if (Report(0, "Logic", LogicScan()) != kPass) result = kFailure;

        HwFunc.SetPull(0, 50);
        HwFunc.SetLevels(50, 50, 50, 50);
        FloatAll();
        if (Report(1, "Vpp",
                   SwitchScan(
                       DnSwitch::Vpp, [](int p, int on) { HwFunc.VppPin(p, on); }, 1, [] { HwFunc.Delay(10); })) !=
            kPass)
            result = kFailure;
        if (Report(2, "Vcc R",
                   SwitchScan(
                       DnSwitch::Vcc, [](int p, int on) { HwFunc.VccPin(p, on); }, 1, [] { HwFunc.DelayMs(1); })) !=
            kPass)
            result = kFailure;

        DownLogicNoDn(kGroundLogic);
        HwFunc.SetPull(0, 50);
        HwFunc.SetLevels(0, 0, 0, 0);
        FloatAll();
        if (Report(3, "Gnd R",
                   SwitchScan(
                       DnSwitch::Gnd, [](int p, int on) { HwFunc.GndPin(p, on); }, 0, [] { HwFunc.DelayMs(1); })) !=
            kPass)
            result = kFailure;

        DownLogicNoDn(kTestLogic);
        HwFunc.Reset();
    }
    BeepResult(result);
    LogLine(result == kSuccess ? "Hardware Test Pass!" : "Hardware Test Fail!");
    HwFunc.DownLogic(static_cast<int>(CurDev.DownNo));
}

int ReadIdDn(int pins, int* mfg, int* dev) {
    int cePin = 0, vccPin = 0;
    switch (pins) {
        case 32:
            cePin = 39, vccPin = 40;
            break;
        case 28:
            cePin = 37, vccPin = 38;
            break;
        case 24:
            cePin = 5, vccPin = 36;
            break;
        default:
            // Without a pin count the supply pin is unknown: nothing is switched.
            LogPrintfRed("Auto Select: no pin count chosen (32, 28 or 24 pins).");
            return kFailure;
    }
    constexpr int kGnd = 24, kIdAddress = 34, kA0 = 20, kEnable = 30, kOutput = 32, kTopPin = 9;
    SetPinGroup(0, {21, 22, 23, 25, 26, 27, 28, 29});
    ResetOnExit scope;
    HwFunc.Reset();
    HwFunc.SetPull(0, 50);
    HwFunc.SetLevels(120, 0, 0, 50);
    HwFunc.GndPin(kGnd, 1);
    HwFunc.DelayMs(100);
    HwFunc.FloatGroup(0, 0, 7);
    for (int p : {kTopPin, cePin, kOutput, kEnable}) HwFunc.SetPin(p, 1);
    HwFunc.VccPin(vccPin, 1);
    HwFunc.DelayMs(10);
    HwFunc.VppPin(kIdAddress, 1);  // 12.0 V on A9: the identifier mode
    HwFunc.SetPin(kEnable, 0);
    HwFunc.SetPin(kOutput, 0);
    *mfg = static_cast<int>(HwFunc.RdGroup(0, 0, 7) & 0xFF);
    HwFunc.SetPin(kA0, 1);
    *dev = static_cast<int>(HwFunc.RdGroup(0, 0, 7) & 0xFF);
    HwFunc.SetPin(kEnable, 1);
    HwFunc.SetPin(kOutput, 1);
    HwFunc.VppPin(kIdAddress, 0);
    HwFunc.VccPin(vccPin, 0);
    HwFunc.Reset();
    return kSuccess;
}

}  // namespace fennick
