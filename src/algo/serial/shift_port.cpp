#include "algo/serial/shift_port.h"

#include <algorithm>

#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kRegFrame = 0;
constexpr int kRegData = 6;
constexpr int kRegShift = 7;
constexpr int kShiftStart = 8;
constexpr int kShiftBusy = 0x02;

}  // namespace

int ShifterPort::Open(int op) {
    (void)op;
    failed_ = false;
    OpState.VCCP = level;
    OpState.AddrMod = 16;
    HwFunc.WrReg(kRegFrame, profile.release);
    HwFunc.SetPull(profile.pullMode, level);
    if (profile.levelsOff) HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegFrame, profile.release);
    for (auto [reg, value] : profile.beforeVcc)
        if (reg != 0) HwFunc.WrReg(reg, value);
    HwFunc.VccOnOff(1, level);
    if (profile.delayBeforeReg4) HwFunc.DelayMs(100);
    if (profile.onReg4 >= 0) HwFunc.WrReg(4, profile.onReg4);
    HwFunc.DelayMs(100);
    open_ = true;
    return kSuccess;
}

void ShifterPort::Close() {
    if (!open_) return;
    open_ = false;
    if (profile.releaseAtClose) HwFunc.WrReg(kRegFrame, profile.release);
    HwFunc.WrReg(4, profile.offReg4);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    if (profile.resetAfter) {
        HwFunc.Reset();
        HwFunc.DelayMs(100);
    }
}

void ShifterPort::Select(bool on) { HwFunc.WrReg(kRegFrame, on ? profile.select : profile.release); }

int ShifterPort::Exchange(std::uint8_t out, std::uint8_t& in) {
    if (failed_) return kFailure;
    HwFunc.WrReg(kRegData, out);
    HwFunc.WrReg(kRegShift, kShiftStart);
    for (int i = 0;; ++i) {
        if ((HwFunc.RdReg(kRegShift) & kShiftBusy) == 0) break;
        if (i >= kShiftPolls) {
            // The shifter never finished: the chip's answer is lost.
            DbgPrintf("Shift register busy");
            failed_ = true;
            return kFailure;
        }
    }
    in = static_cast<std::uint8_t>(HwFunc.RdReg(kRegData));
    return kSuccess;
}

int ShifterPort::Transfer(const SpiFrame& f) {
    if (failed_ || !open_) return kFailure;
    std::uint8_t dummy = 0;
    Select(true);
    int r = Exchange(f.cmd, dummy);
    for (int i = f.addrBytes - 1; i >= 0 && r == kSuccess; --i)
        r = Exchange(static_cast<std::uint8_t>(f.addr >> (8 * i)), dummy);
    for (int i = 0; i < f.dummyBytes && r == kSuccess; ++i) r = Exchange(0, dummy);
    for (std::uint8_t b : f.out) {
        if (r != kSuccess) break;
        r = Exchange(b, dummy);
        if (f.byteDelayUs != 0) HwFunc.DelayUs(f.byteDelayUs);
    }
    for (auto& b : f.in) {
        if (r != kSuccess) break;
        r = Exchange(0, b);
    }
    Select(false);
    return r;
}

int ShifterPort::WaitReady(std::uint32_t count, bool progress) {
    auto ready = [this](std::uint8_t st) { return readyHigh ? (st & readyMask) != 0 : (st & readyMask) == 0; };
    auto step = [&](std::uint32_t i) -> int {
        if (!progress) return kSuccess;
        HwFunc.DelayMs(1);
        if (i % std::max<std::uint32_t>(count / 100, 1) == 0 &&
            ShowProgressAt(0, static_cast<int>(std::min<std::uint64_t>(95, i * 100ull / std::max(count, 1u)))) ==
                kUserBreak)
            return kUserBreak;
        return kSuccess;
    };
    if (streaming) {
        std::uint8_t st = 0;
        Select(true);
        int r = Exchange(statusCmd, st) == kSuccess ? kWaitTimeout : kFailure;
        for (std::uint32_t i = 0; i < count && r == kWaitTimeout; ++i) {
            HwFunc.Delay(pollDelay);
            if (Exchange(0, st) != kSuccess) r = kFailure;
            else if (ready(st)) r = kWaitReady;
            else if (step(i) == kUserBreak) r = kWaitBreak;
        }
        Select(false);
        return r == kFailure ? kWaitTimeout : r;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        HwFunc.Delay(pollDelay);
        std::uint8_t st = 0;
        Select(true);
        const int a = Exchange(statusCmd, st), b = a == kSuccess ? Exchange(0, st) : kFailure;
        Select(false);
        if (b != kSuccess) return kWaitTimeout;
        if (ready(st)) return kWaitReady;
        if (step(i) == kUserBreak) return kWaitBreak;
    }
    return kWaitTimeout;
}

}  // namespace fennick
