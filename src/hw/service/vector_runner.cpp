#include "hw/service/vector_runner.h"

#include <algorithm>
#include <vector>

#include "buffer/jedec.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/pin_samples.h"

namespace fennick {
namespace {

constexpr int kFloat = 2;
// Register 12 latches the pin drivers' new state; register 13 holds the pull
// of undriven pins on the parallel-port models.
constexpr int kStrobeReg = 12, kStrobeSet = 1, kStrobeValue = 2;
constexpr int kPullReg = 13, kPullUp13 = 4, kPullDown13 = 12;
constexpr int kPullDown = 0, kPullUp = 1;

// Logic images that give the pins to the host one by one.
constexpr int kLogicParallel = 70, kLogicUsb = 47;
constexpr int kSupplyGroundMs = 10, kSupplySettleMs = 75;
// Devices on a 44-pin carrier with a separate I/O supply: channel 1 feeds it
// through the programming-supply switches of two socket pins, and their
// package sits six pins round in the socket.
constexpr int kAlgoVccIoA = 326, kAlgoVccIoB = 327;
constexpr int kIoChannel = 1, kIoPinA = 17, kIoPinB = 37;
constexpr int kRotateBy = 6, kRotateWidth = 44;
constexpr int kUsbBatch = 100;
constexpr int kGangStepResult = 0x820000;
constexpr int kMsgPass = 291, kMsgFail = 292, kMsgLocation = 293;

bool Direct() { return LptDirect == 1; }
bool Expects(char c) { return c == kVecExpectHigh || c == kVecExpectLow || c == kVecExpectZ; }
// Supply and ground pins, either case: never driven.
bool Supply(char c) { return c == kVecSupply || c == kVecGround || c == 'v' || c == 'g'; }
bool Floats(char c) { return Expects(c) || Supply(c) || c == kVecOpen; }

void Strobe(int value) {
    HwFunc.WrReg(kStrobeReg, value);
    HwFunc.WrReg(kStrobeReg, 0);
}

void SetPull(int mode) {
    if (Direct())
        HwFunc.WrReg(kPullReg, mode == kPullDown ? kPullDown13 : kPullUp13);
    else
        HwFunc.SetPullMode(mode);
}

// What one line asks to read: the character index and whether it is read
// under both pulls (two values) or once.
struct Ask {
    int index;
    bool pair;
};

class LineRun {
public:
    LineRun(const VectorRunOptions& o) : o_(o), first_(VecFirstSocketPin(o.pins)) {}

    // Drives and clocks the line and asks for its reads; returns the asks.
    std::vector<Ask> Apply(const std::string& line) {
        Preset(line);
        Values(line);
        Clocks(line);
        return Reads(line);
    }

    void Sample(int pin) { samples_.Pin(pin); }
    // On the USB models the asked values come with the execute.
    bool Collect() { return samples_.Collect(); }
    // Classifies the reads of one line into `out`; false on a difference.
    bool Judge(const std::string& line, const std::vector<Ask>& asks, std::string& out) {
        bool good = true;
        for (const Ask& a : asks) {
            const int up = Next();
            char got;
            if (a.pair) {
                const int down = Next();
                got = up == 0 && down == 0   ? kVecExpectLow
                      : up == 1 && down == 1 ? kVecExpectHigh
                      : up == 1              ? kVecExpectZ
                                             : o_.unread;
            } else {
                got = up ? kVecExpectHigh : kVecExpectLow;
            }
            out[static_cast<std::size_t>(a.index)] = got;
            if (got != line[static_cast<std::size_t>(a.index)]) good = false;
        }
        return good;
    }
    void Forget() {
        samples_.Clear();
        next_ = 0;
    }

private:
    int Next() { return static_cast<int>(samples_[next_++] & 1); }
    int Pin(std::size_t k) const { return first_ + static_cast<int>(k); }

    void Preset(const std::string& line) {
        using P = VectorRunOptions::Preset;
        if (o_.preset == P::None) return;
        const bool clockRule = o_.preset == P::ClockRule ||
                               (o_.preset == P::ClockRuleOrKeep && line.find(kVecClockHigh) != std::string::npos);
        for (std::size_t k = 0; k < line.size(); ++k) {
            const char c = line[k];
            if (c == '\0') {
                // A position without a symbol may be an output: it floats.
                HwFunc.SetPin(Pin(k), kFloat);
            } else if (clockRule) {
                HwFunc.SetPin(Pin(k), c == kVecClockHigh || c == kVecLow   ? 0
                                      : c == kVecClockLow || c == kVecHigh ? 1
                                                                           : kFloat);
            } else if (Expects(c) || Supply(c)) {
                HwFunc.SetPin(Pin(k), kFloat);
            } else if (c == kVecClockLow) {
                HwFunc.SetPin(Pin(k), 1);
            } else if (o_.preset == P::LowByDefault) {
                HwFunc.SetPin(Pin(k), 0);
            }
        }
        if (o_.strobeSets) Strobe(kStrobeSet);
    }

    void Values(const std::string& line) {
        const bool full = o_.preset == VectorRunOptions::Preset::None;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const char c = line[k];
            if (c == kVecLow || (full && c == kVecClockHigh))
                HwFunc.SetPin(Pin(k), 0);
            else if (c == kVecHigh || (full && c == kVecClockLow))
                HwFunc.SetPin(Pin(k), 1);
            else if (c == kVecX)
                HwFunc.SetPin(Pin(k), o_.xHigh ? 1 : 0);
            else if (c == kVecOpen || (full && (Floats(c) || c == '\0')))
                HwFunc.SetPin(Pin(k), kFloat);
        }
        if (o_.strobeSets) Strobe(kStrobeValue);
    }

    void Edge(std::size_t k, int level) {
        HwFunc.SetPin(Pin(k), level);
        if (o_.strobeClocks) Strobe(kStrobeValue);
    }
    void Clocks(const std::string& line) {
        if (o_.clocksByKind) {
            for (std::size_t k = 0; k < line.size(); ++k)
                if (line[k] == kVecClockHigh) Edge(k, 1), Edge(k, 0);
            for (std::size_t k = 0; k < line.size(); ++k)
                if (line[k] == kVecClockLow) Edge(k, 0), Edge(k, 1);
            return;
        }
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (line[k] == kVecClockHigh) Edge(k, 1), Edge(k, 0);
            if (line[k] == kVecClockLow) Edge(k, 0), Edge(k, 1);
        }
    }

    std::vector<Ask> Reads(const std::string& line) {
        std::vector<Ask> asks;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const char c = line[k];
            const bool z = c == kVecExpectZ;
            if (!Expects(c) || (z && !o_.testZ)) continue;
            const bool pair = z || o_.bothPullsHL;
            if (pair) {
                SetPull(kPullUp);
                HwFunc.Delay(static_cast<std::uint32_t>(o_.pullDelay));
                Sample(Pin(k));
                SetPull(kPullDown);
                HwFunc.Delay(static_cast<std::uint32_t>(o_.pullDelay));
                Sample(Pin(k));
                if (o_.restorePull >= 0) {
                    if (Direct())
                        HwFunc.WrReg(kPullReg, o_.restorePull == kPullDown ? kPullDown13 : kPullUp13);
                    else
                        HwFunc.SetPullMode(o_.restorePull);
                    HwFunc.Delay(static_cast<std::uint32_t>(o_.pullDelay));
                }
            } else {
                Sample(Pin(k));
            }
            asks.push_back({static_cast<int>(k), pair});
        }
        return asks;
    }

    const VectorRunOptions& o_;
    int first_;
    PinSamples samples_;
    std::size_t next_ = 0;
};

std::string Rotated(std::string s, bool back) {
    const std::size_t w = std::min<std::size_t>(s.size(), kRotateWidth);
    if (w > static_cast<std::size_t>(kRotateBy)) {
        if (back)
            std::rotate(s.begin(), s.begin() + kRotateBy, s.begin() + static_cast<std::ptrdiff_t>(w));
        else
            std::rotate(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(w) - kRotateBy,
                        s.begin() + static_cast<std::ptrdiff_t>(w));
    }
    return s;
}

template <typename F>
void ForMarked(int n, std::string_view line, char upper, F f) {
    const int first = VecFirstSocketPin(n);
    const auto lower = static_cast<char>(upper - 'A' + 'a');
    for (int k = 0; k < n && k < static_cast<int>(line.size()); ++k)
        if (line[static_cast<std::size_t>(k)] == upper || line[static_cast<std::size_t>(k)] == lower) f(first + k);
}

// Switches the socket off on every way out.
struct SocketOff {
    ~SocketOff() { HwFunc.Reset(); }
};

}  // namespace

int VecFirstSocketPin(int n) { return 25 - n / 2; }

int VecPinInDevice(int socketIndex, int n) { return socketIndex >= 24 - n / 2 && socketIndex < 24 + n / 2 ? 1 : -1; }

bool ValidVectorPins(int n) { return n >= 2 && n <= kVectorSocketPins && n % 2 == 0; }

int CountVectors(std::string_view lines, int n) {
    if (n <= 0) return 0;
    const auto size = static_cast<std::size_t>(n);
    int count = 0;
    for (std::size_t at = 0; at + size <= lines.size() && lines[at] != '\0'; at += size) ++count;
    return count;
}

VectorRunResult RunVectors(std::string_view lines, const VectorRunOptions& o) {
    VectorRunResult r;
    const int count = CountVectors(lines, o.pins);
    if (count == 0) return r;
    LineRun run(o);
    const auto n = static_cast<std::size_t>(o.pins);
    const int batch = Direct() ? 1 : std::max(o.batch, 1);
    r.result = 1;
    for (int start = 0; start < count; start += batch) {
        const int end = std::min(count, start + batch);
        std::vector<std::string> applied;
        std::vector<std::vector<Ask>> asks;
        run.Forget();
        for (int i = start; i < end; ++i) {
            std::string line(lines.substr(static_cast<std::size_t>(i) * n, n));
            if (o.rotate) line = Rotated(line, false);
            asks.push_back(run.Apply(line));
            applied.push_back(std::move(line));
            // Queued with the batch; the judging comes after the execute.
            if (batch > 1 && o.between) o.between();
        }
        if (!run.Collect()) {
            r.result = 0;
            return r;
        }
        for (int i = start; i < end; ++i) {
            const auto j = static_cast<std::size_t>(i - start);
            std::string out(n, o.unread);
            const bool good = run.Judge(applied[j], asks[j], out);
            r.lines = i + 1;
            r.in = o.rotate ? Rotated(applied[j], true) : applied[j];
            r.out = o.rotate ? Rotated(out, true) : out;
            if (o.show) o.show(r.in, r.out, i);
            if (o.step) o.step(i, count);
            if (!good) {
                r.result = -1;
                r.failIndex = i;
                return r;
            }
            if (batch == 1 && o.between) o.between();
        }
    }
    return r;
}

void VecGndApply(int n, std::string_view line, int on) {
    ForMarked(n, line, kVecGround, [on](int pin) { HwFunc.GndPin(pin, on); });
}

void VecVccApply(int n, std::string_view line, int on) {
    ForMarked(n, line, kVecSupply, [on](int pin) { HwFunc.VccPin(pin, on); });
}

int IcTestRun(int n, std::string_view lines, int xLevel, int pauseMs, const VectorShow& show, VectorRunResult* run) {
    if (!ValidVectorPins(n) || CountVectors(lines, n) == 0) {
        if (run) *run = {};
        return 0;
    }
    const std::string_view first = lines.substr(0, static_cast<std::size_t>(n));
    VecGndApply(n, first, 1);
    HwFunc.DelayMs(1);
    ReleasePins(1, kVectorSocketPins);
    VecVccApply(n, first, 1);
    HwFunc.DelayMs(1);
    VectorRunOptions o;
    o.pins = n;
    o.xHigh = xLevel != 0;
    o.show = show;
    o.between = [pauseMs] { HwFunc.DelayMs(static_cast<std::uint32_t>(std::max(pauseMs, 0))); };
    const VectorRunResult r = RunVectors(lines, o);
    VecVccApply(n, first, 0);
    VecGndApply(n, first, 0);
    if (run) *run = r;
    return r.result;
}

namespace {

// The pull of undriven pins; a stored value beyond the three choices is
// "Down (L)", as the vector editor shows it.
int VectorPull() { return svVectorPull.Get() > 2 ? 0 : svVectorPull.Get(); }

bool VccIoAlgo() { return CurDev.Algo == kAlgoVccIoA || CurDev.Algo == kAlgoVccIoB; }

void IoSupply(bool on) {
    const int top = svVectorVccIO.Get();
    if (on) {
        for (int level = 0; level <= top; ++level) HwFunc.SetLevel(kIoChannel, level);
        HwFunc.Delay(10);
        HwFunc.VppPin(kIoPinA, 1);
        HwFunc.VppPin(kIoPinB, 1);
    } else {
        for (int level = top; level >= 0; --level) HwFunc.SetLevel(kIoChannel, level);
        HwFunc.Delay(10);
        HwFunc.VppPin(kIoPinA, 0);
        HwFunc.VppPin(kIoPinB, 0);
    }
}

VectorRunOptions DeviceRunOptions(int pins) {
    VectorRunOptions o;
    o.pins = pins;
    // The stored value 0 means "1" in the editor: X pins driven high.
    o.xHigh = svVectorX.Get() == 0;
    o.testZ = svVectorZ.Get() == 0;
    o.bothPullsHL = false;
    o.restorePull = VectorPull();
    o.rotate = VccIoAlgo();
    o.strobeClocks = true;
    o.clocksByKind = true;
    const auto delay = static_cast<std::uint32_t>(svVectorDelay.Get());
    if (Direct()) {
        o.preset = CurMfgNo == 5 ? VectorRunOptions::Preset::ClockRule : VectorRunOptions::Preset::LowByDefault;
        o.strobeSets = true;
        o.pullDelay = 10;
        o.unread = ' ';
        o.batch = 1;
        o.between = [delay] { HwFunc.DelayUs(delay); };
    } else {
        o.preset = VectorRunOptions::Preset::ClockRuleOrKeep;
        o.pullDelay = 15;
        o.unread = '.';
        o.batch = kUsbBatch;
        o.between = [delay] { HwFunc.DelayUs(delay); };
    }
    return o;
}

void StepProgress(int index, int count) {
    const int pct = count > 99 ? index / (count / 100 + 1) : index * (100 / std::max(count, 1));
    ShowProgressBar(pct);
}

}  // namespace

int VectorTest(int level, int& failLine) {
    failLine = 0;
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (!ValidVectorPins(pins)) {
        LogPrintfRed("%s: no socket pins for this package.", MsgText(kMsgFail));
        return -1;
    }
    const int logic = Direct() ? kLogicParallel : kLogicUsb;
    if (HwFunc.DownLogic(logic) != 1) {
        // The old logic may be half overwritten: nothing is loaded now.
        CurLogic = -1;
        LogPrintfRed("%s", MsgText(kMsgFail));
        return -1;
    }
    SocketOff off;
    ResetStatus();
    HwFunc.Reset();
    HwFunc.SetPull(VectorPull(), level);
    ReleasePins(1, kVectorSocketPins);
    if (HwModel == 0) {
        HwFunc.CSout(29, 3, 1);
        HwFunc.CSout(29, 4, 1);
        Strobe(kStrobeSet);
    }
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(kSupplyGroundMs);
    HwFunc.VccOnOff(1, level);
    if (VccIoAlgo()) IoSupply(true);
    HwFunc.DelayMs(kSupplySettleMs);

    VectorRunOptions o = DeviceRunOptions(pins);
    o.step = StepProgress;
    const VectorRunResult r = RunVectors(VectorBuf, o);

    if (VccIoAlgo()) IoSupply(false);
    HwFunc.VccOnOff(0, level);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
    if (Direct() && Svc().PostGangStatus) Svc().PostGangStatus(kGangStepResult | (r.result & 0xFFFF));

    if (r.result == 1) {
        ShowProgressBar(100);
        if (VccIoAlgo()) {
            const int io = svVectorVccIO.Get();
            LogPrintf("%s VccINT = %d.%dV, VccIO = %d.%dV", MsgText(kMsgPass), level / 10, level % 10, io / 10,
                      io % 10);
        } else {
            LogPrintf("%s Vcc = %d.%dV", MsgText(kMsgPass), level / 10, level % 10);
        }
        return 1;
    }
    if (r.result == 0 && r.lines == 0 && CountVectors(VectorBuf, pins) == 0) {
        LogPrintf("%s", MsgText(294));  // "Buffer is empty."
        return 0;
    }
    LogPrintfRed("%s", MsgText(kMsgFail));
    LogPrintfCourier("Test  In:%s", r.in);
    LogPrintfCourier("Test Out:%s", r.out);
    LogPrintf("%s : %d", MsgText(kMsgLocation), r.lines);
    failLine = r.lines;
    return -1;
}

void RegisterVectorTest() {
    Svc().VectorTest = VectorTest;
    Svc().HasVectors = [] { return !VectorBuf.empty() && VectorBuf[0] != '\0'; };
}

}  // namespace fennick
