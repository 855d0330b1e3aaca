#include "hw/service/self_test.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/lpt/yorvane_lpt.h"
#include "hw/pin_groups.h"
#include "hw/result_sound.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kPins = 48;
constexpr int kGroup = 0;
constexpr int kPullReg13 = 13, kPullUp13 = 4, kPullDown13 = 12;
constexpr std::uint64_t kAllPins = (std::uint64_t{1} << kPins) - 1;

bool Bit(std::uint64_t v, int pin) { return ((v >> (pin - 1)) & 1) != 0; }

bool Queued() { return LptDirect == 0; }

// The value of group 0 (bit j - 1: socket pin j). On the queued models the
// read only goes into the queue; Collected() hands the values back in order.
class Readings {
public:
    void Read() {
        const std::uint64_t v = HwFunc.RdGroup(kGroup, 0, kPins - 1);
        if (!Queued()) values_.push_back(v & kAllPins);
        ++count_;
    }
    // 1 when every reading is there; -1 when the transfer failed.
    int Collect() {
        if (!Queued()) return 1;
        if (UsbExecute() != 1) return -1;
        for (int i = 0; i < count_; ++i) values_.push_back(HwFunc.GetGroup(kGroup, 0, kPins - 1) & kAllPins);
        return 1;
    }
    std::uint64_t At(std::size_t i) const { return i < values_.size() ? values_[i] : 0; }

private:
    std::vector<std::uint64_t> values_;
    int count_ = 0;
};

void TraceValue(int pin, std::uint64_t v) {
    if (Queued())
        DbgPrintf("%2d %012llX", pin, static_cast<unsigned long long>(v));
    else
        DbgPrintf("%02d %06X%06X", pin, static_cast<unsigned>((v >> 24) & 0xFFFFFF),
                  static_cast<unsigned>(v & 0xFFFFFF));
}

// Logs a test's line; -1 when it holds a fail mark.
int LogLineOf(const std::string& marks, const char* name) {
    const bool fail = marks.find('X') != std::string::npos;
    LogPrintfCourier("%s%s:%s", marks, name, fail ? "FAIL" : "PASS");
    return fail ? -1 : 1;
}

// A switching scan: switch each tested pin on, wait, read all 48, switch it off.
struct Scan {
    const char* name;
    std::function<void(int pin, int on)> sw;
    int onLevel;
    std::uint32_t settle;  // HwFunc.Delay count
    std::function<bool(int pin)> tested = [](int) { return true; };
    std::uint32_t offWait = 0;  // DelayMs after switching off (relays)
};

int RunScan(const Scan& s) {
    Readings r;
    std::vector<int> pins;
    for (int pin = 1; pin <= kPins; ++pin) {
        if (!s.tested(pin)) continue;
        s.sw(pin, 1);
        if (s.settle) HwFunc.Delay(s.settle);
        r.Read();
        s.sw(pin, 0);
        if (s.offWait) HwFunc.DelayMs(s.offWait);
        pins.push_back(pin);
    }
    std::array<std::uint64_t, kPins + 1> at{};
    const bool read = r.Collect() == 1;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        at[static_cast<std::size_t>(pins[i])] = r.At(i);
        if (read) TraceValue(pins[i], r.At(i));
    }
    std::string marks =
        JudgeScan([&](int pin) { return read ? at[static_cast<std::size_t>(pin)] : (s.onLevel ? 0 : kAllPins); },
                  s.onLevel, [&](int pin) { return std::find(pins.begin(), pins.end(), pin) != pins.end(); });
    return LogLineOf(marks, s.name);
}

void PullAndLevels(int pullUp, int a, int b, int c, int d) {
    HwFunc.SetPull(pullUp, 50);
    HwFunc.SetLevels(a, b, c, d);
    ReleasePins(1, kPins);
    if (Queued()) HwFunc.DelayMs(1);
}

int LogicTest() {
    PullAndLevels(0, 0, 0, 0, 0);
    return RunScan({" Logic", [](int pin, int on) { HwFunc.SetPin(pin, on ? 1 : 2); }, 1, Queued() ? 5u : 100u});
}

int PullTest() {
    PullAndLevels(0, 0, 0, 0, 0);
    std::uint64_t down = 0, up = 0;
    if (Queued()) {
        HwFunc.DelayMs(10);
        Readings r;
        HwFunc.SetPullMode(0);
        HwFunc.Delay(10);
        r.Read();
        HwFunc.SetPullMode(1);
        HwFunc.Delay(10);
        r.Read();
        if (r.Collect() != 1) return LogLineOf(std::string(kPins, 'X'), " PullUp & Down");
        down = r.At(0);
        up = r.At(1);
        DbgPrintf("PULL DOWN:%012llX", static_cast<unsigned long long>(down));
        DbgPrintf("PULL UP  :%012llX", static_cast<unsigned long long>(up));
    } else {
        HwFunc.WrReg(kPullReg13, kPullDown13);
        HwFunc.Delay(100);
        down = HwFunc.RdGroup(kGroup, 0, kPins - 1);
        HwFunc.WrReg(kPullReg13, kPullUp13);
        HwFunc.Delay(100);
        up = HwFunc.RdGroup(kGroup, 0, kPins - 1);
    }
    std::string marks(kPins, '*');
    for (int pin = 1; pin <= kPins; ++pin)
        if (Bit(down, pin) || !Bit(up, pin)) marks[static_cast<std::size_t>(pin - 1)] = 'X';
    return LogLineOf(marks, " PullUp & Down");
}

int SupplyScan(const char* name, void (*sw)(int, int), int level, int onLevel, std::uint32_t usbSettle) {
    PullAndLevels(onLevel ? 0 : 1, level, level, level, level);
    return RunScan({name, sw, onLevel, Queued() ? usbSettle : 100u});
}

int VccRelayTest() {
    const int level = Queued() ? 50 : 55;
    PullAndLevels(0, 0, 0, 0, level);
    // A relay reports itself: 1 when the pin has one (2 asks without switching).
    auto has = [](int pin) { return HwFunc.VccRelayPin(pin, 2) == 1; };
    Scan s{" VCC Relay",       [](int pin, int on) { HwFunc.VccRelayPin(pin, on); }, 1, Queued() ? 300u : 0u, has,
           Queued() ? 0u : 10u};
    if (!Queued()) s.settle = 0;
    if (!Queued()) {
        // The parallel relays settle in milliseconds, after closing and after opening.
        s.sw = [](int pin, int on) {
            HwFunc.VccRelayPin(pin, on);
            if (on) HwFunc.DelayMs(10);
        };
    }
    return RunScan(s);
}

bool HasGndRelay(int pin) {
    if (!Queued()) return HasGndRelayLpt(pin) == 1;
    return HwModel == 4 && HasGndRelayUsb(pin) == 1;
}

int GndRelayTest() {
    PullAndLevels(1, 0, 0, 0, 0);
    Scan s{
        " GND Relay",       [](int pin, int on) { HwFunc.GndRelayPin(pin, on); }, 0, Queued() ? 400u : 0u, HasGndRelay,
        Queued() ? 0u : 10u};
    if (!Queued()) {
        s.sw = [](int pin, int on) {
            HwFunc.GndRelayPin(pin, on);
            if (on) HwFunc.DelayMs(10);
        };
    }
    return RunScan(s);
}

int OptionalTest() {
    PullAndLevels(0, 50, 50, 50, 50);
    if (!Queued()) HwFunc.DelayMs(1);
    Scan s{" PIC VPP", [](int pin, int on) { HwFunc.SwSupply(pin, on); }, 1,
           5,          [](int pin) { return pin == 19 || pin == 38; },    0};
    if (Queued()) {
        s.sw = [](int pin, int on) {
            HwFunc.SwSupply(pin, on);
            if (!on) HwFunc.Delay(10);
        };
    }
    return RunScan(s);
}

// The selected tests in their order; with Stop if fail the first failure ends the run.
int RunTests(int items) {
    using Test = int (*)();
    struct Row {
        int bit;
        Test run;
    };
    static const Row kRows[] = {
        {kSelfLogic, LogicTest},
        {kSelfPull, PullTest},
        {kSelfVpp,
         [] {
             return SupplyScan(
                 " V12", [](int p, int on) { HwFunc.VppPin(p, on); }, 50, 1, 5);
         }},
        {kSelfVcc,
         [] {
             return SupplyScan(
                 " V34", [](int p, int on) { HwFunc.VccPin(p, on); }, 50, 1, 60);
         }},
        {kSelfGnd,
         [] {
             return SupplyScan(
                 " GND", [](int p, int on) { HwFunc.GndPin(p, on); }, 0, 0, 5);
         }},
        {kSelfVccRelay, VccRelayTest},
        {kSelfGndRelay, GndRelayTest},
        {kSelfOptional, OptionalTest},
    };
    LogPrintfCourier("%s", SelfTestRuler(0));
    LogPrintfCourier("%s", SelfTestRuler(1));
    int result = 1;
    for (const Row& row : kRows) {
        if (!(items & row.bit)) continue;
        if (row.run() != 1) {
            result = -1;
            if (items & kSelfStopIfFail) break;
        }
    }
    return result;
}

void SetGroupAllPins() {
    SetPinGroup(kGroup,
                {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48});
}

void Finish(int result) {
    HwFunc.Reset();
    if (Queued()) UsbFlush();
    BeepResult(result);
    if (result == 1) {
        LogPrintf("Hardware Test PASS!");
        HwFunc.ResultLed(1);
    } else {
        LogPrintfRed("Hardware Test FAIL!");
        if (Queued()) HwFunc.ResultLed(-1);
    }
    if (Queued()) UsbFlush();
}

}  // namespace

int SelfTestItemMask(int model) {
    switch (model) {
        case 0:
        case 4:
            return 0x80FF;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            return 0x809F;
        case 3:
            return 0x800D;
        default:
            return 0;
    }
}

std::string SelfTestRuler(int line) {
    std::string out;
    for (int pin = 1; pin <= kPins; ++pin) out += static_cast<char>('0' + (line == 0 ? pin / 10 : pin % 10));
    return out;
}

std::string JudgeScan(const std::function<std::uint64_t(int pin)>& reading, int onLevel,
                      const std::function<bool(int pin)>& tested) {
    std::string marks(kPins, '-');
    for (int pin = 1; pin <= kPins; ++pin) {
        if (!tested(pin)) continue;
        const std::uint64_t v = reading(pin);
        const std::uint64_t expect =
            onLevel ? (std::uint64_t{1} << (pin - 1)) : (kAllPins & ~(std::uint64_t{1} << (pin - 1)));
        marks[static_cast<std::size_t>(pin - 1)] = (v & kAllPins) == expect ? '*' : 'X';
    }
    return marks;
}

int SelfTestLpt(int items) {
    if (ConnectProgrammer(kConnectCheck) != 1) return -1;
    SetGroupAllPins();
    // A chip powered under the wrong logic, or none: stop before any test.
    if (HwFunc.DownLogic(kSelfTestLogic) != 1) {
        CurLogic = -1;
        HwFunc.Reset();
        LogPrintfRed("Hardware Test FAIL!");
        return -1;
    }
    HwFunc.Reset();
    const int result = RunTests(items);
    Finish(result);
    return result;
}

int SelfTestUsb(int items) {
    if (ConnectProgrammer(kConnectCheck) != 1) return -1;
    SetGroupAllPins();
    CurLogic = -1;  // the test image always goes in afresh
    int result = HwFunc.DownLogic(kSelfTestLogic) == 1 ? 1 : -1;
    if (result != 1) CurLogic = -1;
    if (result == 1) {
        HwFunc.Reset();
        result = UsbCmdRead(kCmdStatus) == 1 ? 1 : -1;
    }
    if (result == 1) result = RunTests(items);
    Finish(result);
    USB_Func.Close();
    return result;
}

int SelfTestGang(int items) {
    if (HwModel != 6 && HwModel != 9) return SelfTestUsb(items);
    if (ProgCount <= 0) UsbEnumProgrammers();
    const int count = std::min(ProgCount, kProgListRows);
    if (count <= 0) {
        LogPrintfRed("Hardware Test FAIL!");
        return -1;
    }
    const int keep = UsbDevNo;
    std::vector<int> results;
    for (int i = 0; i < count; ++i) {
        const auto& row = ProgList[static_cast<std::size_t>(i)];
        const bool digits = row[0] >= '0' && row[0] <= '9' && row[1] >= '0' && row[1] <= '9';
        UsbDevNo = digits ? (row[0] - '0') * 10 + (row[1] - '0') : -1;
        LogPrintf("Testing gang #%d.", i + 1);
        results.push_back(digits ? SelfTestUsb(items) : -1);
    }
    bool all = true;
    for (int i = 0; i < count; ++i) {
        const bool pass = results[static_cast<std::size_t>(i)] == 1;
        all = all && pass;
        if (pass)
            LogPrintf("Socket #%d PASS.", i + 1);
        else
            LogPrintfRed("Socket #%d FAIL.", i + 1);
    }
    UsbDevNo = keep;
    return all ? count : -1;
}

int RunSelfTestItems(int items, const std::function<bool()>& confirmRemoveHeads) {
    const int f = items & SelfTestItemMask(HwModel);
    if ((f & 0x7FFF) == 0) return 0;
    switch (HwModel) {
        case 0:
            return SelfTestLpt(f);
        case 3:
            if (confirmRemoveHeads && !confirmRemoveHeads()) return 0;
            return SelfTestLpt(f);
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            return SelfTestGang(f);
        default:
            return 0;
    }
}

}  // namespace fennick
