#include "engine/bus/jtag.h"

#include <initializer_list>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/loops.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

JtagPinsData JtagPins;
TapPinsData TapPins;

namespace {

constexpr int kFloat = 2;
constexpr int kResetClocks = 5;
// Two families need slower clocks: one a wait with TCK high, the other on the
// bus-engine models a wait after each cycle.
constexpr std::uint32_t kSlowHighAlgo = 96, kSlowCycleAlgo = 314;

// One TAP shifter behind both sets: the clock, the TDO samples and their
// collection, which on the queued models needs one execute per shift. The
// scan engine keeps its pins, the levels it last wrote and its first-clock
// flag in JtagPins, which families with a clock routine of their own read
// and update too; the TAP walker writes both lines on every clock.
class Shifter {
public:
    Shifter(const std::int32_t& tms, const std::int32_t& tck, const std::int32_t& tdi, const std::int32_t& tdo,
            JtagPinsData* cache)
        : tms_(tms), tck_(tck), tdi_(tdi), tdo_(tdo), cache_(cache) {}

    void Init() {
        samples_.clear();
        HwFunc.SetPin(tms_, 0);
        HwFunc.SetPin(tck_, 0);
        HwFunc.SetPin(tdi_, 0);
        HwFunc.SetPin(tdo_, kFloat);
    }

    void Clock(int tms, int tdi) {
        tms &= 1, tdi &= 1;
        const bool all = !cache_ || cache_->FirstClock == -1;
        if (all || tms != cache_->LastTms) HwFunc.SetPin(tms_, tms);
        if (all || tdi != cache_->LastTdi) HwFunc.SetPin(tdi_, tdi);
        if (cache_) {
            cache_->LastTms = tms;
            cache_->LastTdi = tdi;
            cache_->FirstClock = 1;
        }
        HwFunc.SetPin(tck_, 1);
        if (cache_ && CurDev.Algo == kSlowHighAlgo) HwFunc.Delay(5);
        HwFunc.SetPin(tck_, 0);
        if (cache_ && CurDev.Algo == kSlowCycleAlgo && HwBusEngine) HwFunc.Delay(1);
    }

    // A state move: the levels of TMS in order, TDI kept (scan engine) or 0.
    void Moves(std::initializer_list<int> tms) {
        for (int m : tms) Clock(m, cache_ ? cache_->LastTdi : 0);
    }

    // n bits out of the bit source, TMS 1 on the last; with sample, TDO is
    // read before each clock.
    template <typename Bit>
    void Shift(int n, Bit bit, bool sample) {
        for (int i = 0; i < n; ++i) {
            if (sample) samples_.push_back(HwFunc.RdPin(tdo_));
            Clock(i == n - 1 ? 1 : 0, bit(i));
        }
    }

    // The samples of the last shift, in order; false when the execute failed.
    bool Collect(std::vector<int>& bits) {
        bits.clear();
        if (!LptDirect) {
            if (UsbExecute() != 1) {
                samples_.clear();
                return false;
            }
            for (std::size_t i = 0; i < samples_.size(); ++i) bits.push_back(HwFunc.GetPin(tdo_) & 1);
        } else {
            for (int s : samples_) bits.push_back(s & 1);
        }
        samples_.clear();
        return true;
    }

    void Reset() { samples_.clear(); }

private:
    const std::int32_t &tms_, &tck_, &tdi_, &tdo_;
    JtagPinsData* cache_;
    std::vector<int> samples_;
};

Shifter scan(JtagPins.Tms, JtagPins.Tck, JtagPins.Tdi, JtagPins.Tdo, &JtagPins);
Shifter walker(TapPins.Tms, TapPins.Tck, TapPins.Tdi, TapPins.Tdo, nullptr);
std::vector<int> bits;

int BitOf(std::uint64_t v, int i) { return i < 64 ? static_cast<int>((v >> i) & 1) : 0; }

void ToIdleShiftDr() { scan.Moves({1, 0, 0}); }
void CloseToIdle() { scan.Moves({1, 0}); }

}  // namespace

void JtagInit(int tms, int tck, int tdi, int tdo, int irLen) {
    JtagPins = JtagPinsData{tms, tck, tdi, tdo, irLen, 0, 0, -1};
    scan.Init();
}

void JtagClock(int tms, int tdi) { scan.Clock(tms, tdi); }

void JtagReset() {
    for (int i = 0; i < kResetClocks; ++i) scan.Moves({1});
}

void JtagShiftIr(std::uint64_t value, int n) {
    scan.Moves({1, 1, 0, 0});
    scan.Shift(
        n, [value](int i) { return BitOf(value, i); }, false);
    scan.Moves({1});
}

void JtagWrIr(std::uint64_t value, int n) {
    JtagShiftIr(value, n);
    scan.Moves({0});
}

void JtagIr(std::uint64_t value) { JtagWrIr(value, JtagPins.IrLen); }

void JtagIrWrDr(std::uint64_t instruction, std::uint64_t value, int n) {
    JtagShiftIr(instruction, JtagPins.IrLen);
    scan.Moves({1, 0, 0});
    scan.Shift(
        n, [value](int i) { return BitOf(value, i); }, false);
    CloseToIdle();
}

void JtagWrDr(std::uint64_t value, int n) {
    ToIdleShiftDr();
    scan.Shift(
        n, [value](int i) { return BitOf(value, i); }, false);
    CloseToIdle();
}

int JtagRdDr(std::uint32_t& result, int n) {
    ToIdleShiftDr();
    scan.Shift(
        n, [](int) { return 0; }, true);
    const bool ok = scan.Collect(bits);
    CloseToIdle();
    if (!ok) return -1;
    result = 0;
    for (std::size_t i = 0; i < bits.size() && i < 32; ++i) result |= static_cast<std::uint32_t>(bits[i]) << i;
    return 1;
}

void JtagWrDrBuf(std::uint32_t firstFuse, int n) {
    ToIdleShiftDr();
    scan.Shift(
        n, [firstFuse](int i) { return GetBufBit(firstFuse + static_cast<std::uint32_t>(i)); }, false);
    CloseToIdle();
}

void JtagWrDrBufRev(std::uint32_t firstFuse, int n) {
    ToIdleShiftDr();
    scan.Shift(
        n, [firstFuse, n](int i) { return GetBufBit(firstFuse + static_cast<std::uint32_t>(n - 1 - i)); }, false);
    CloseToIdle();
}

void JtagWrDrBytes(std::span<const std::uint8_t> bytes) {
    ToIdleShiftDr();
    scan.Shift(
        static_cast<int>(bytes.size() * 8), [bytes](int i) { return (bytes[i / 8] >> (i % 8)) & 1; }, false);
    CloseToIdle();
}

namespace {

// A data-register read into the buffer bits: the store maps bit i to its fuse.
template <typename Fuse>
int RdDrInto(int n, Fuse fuse) {
    ToIdleShiftDr();
    scan.Shift(
        n, [](int) { return 0; }, true);
    const bool ok = scan.Collect(bits);
    CloseToIdle();
    if (!ok) return -1;
    for (std::size_t i = 0; i < bits.size(); ++i) SetBufBit(fuse(static_cast<int>(i)), bits[i]);
    return 1;
}

}  // namespace

int JtagRdDrBuf(std::uint32_t firstFuse, int n) {
    return RdDrInto(n, [firstFuse](int i) { return firstFuse + static_cast<std::uint32_t>(i); });
}

int JtagRdDrBufRev(std::uint32_t firstFuse, int n) {
    return RdDrInto(n, [firstFuse, n](int i) { return firstFuse + static_cast<std::uint32_t>(n - 1 - i); });
}

int JtagRdDrBytes(std::span<std::uint8_t> bytes) {
    ToIdleShiftDr();
    scan.Shift(
        static_cast<int>(bytes.size() * 8), [](int) { return 0; }, true);
    CloseToIdle();
    if (!scan.Collect(bits)) return -1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = 0;
        for (std::size_t k = 0; k < 8 && 8 * i + k < bits.size(); ++k)
            b = static_cast<std::uint8_t>(b | (bits[8 * i + k] << k));
        bytes[i] = b;
    }
    return 1;
}

void JtagIrWrDrBufRev(std::uint64_t instruction, std::uint32_t firstFuse, int n) {
    scan.Moves({1, 1, 0, 0});
    scan.Shift(
        JtagPins.IrLen, [instruction](int i) { return BitOf(instruction, i); }, false);
    scan.Moves({1, 1, 0, 0});
    scan.Shift(
        n, [firstFuse, n](int i) { return GetBufBit(firstFuse + static_cast<std::uint32_t>(n - 1 - i)); }, false);
    CloseToIdle();
}

int JtagRdIrBuf(std::uint32_t firstFuse, int n) {
    scan.Moves({1, 1, 0, 0});
    scan.Shift(
        n, [](int) { return 0; }, true);
    const bool ok = scan.Collect(bits);
    CloseToIdle();
    if (!ok) return -1;
    for (std::size_t i = 0; i < bits.size(); ++i) SetBufBit(firstFuse + static_cast<std::uint32_t>(i), bits[i]);
    return 1;
}

void TapInit(int tms, int tck, int tdi, int tdo, int irLen) {
    TapPins = TapPinsData{tms, tck, tdi, tdo, irLen};
    walker.Init();
}

void TapClock(int tms, int tdi) { walker.Clock(tms, tdi); }

void TapReset() {
    for (int i = 0; i < kResetClocks; ++i) walker.Moves({1});
}

void TapShiftIr(std::uint64_t instruction) {
    walker.Shift(
        TapPins.IrLen, [instruction](int i) { return BitOf(instruction, i); }, false);
    walker.Moves({1});
}

void TapIrToShiftDr(std::uint64_t instruction) {
    TapShiftIr(instruction);
    walker.Moves({1, 0, 0});
}

void TapIrToShiftIr(std::uint64_t instruction) {
    TapShiftIr(instruction);
    walker.Moves({1, 1, 0, 0});
}

void TapIrToIdle(std::uint64_t instruction) {
    TapShiftIr(instruction);
    walker.Moves({0});
}

void TapShiftDrBuf(std::uint32_t firstFuse, int n) {
    walker.Shift(
        n, [firstFuse](int i) { return GetBufBit(firstFuse + static_cast<std::uint32_t>(i)); }, false);
    walker.Moves({1});
}

void TapDrToShiftIr(std::uint32_t firstFuse, int n) {
    TapShiftDrBuf(firstFuse, n);
    walker.Moves({1, 1, 0, 0});
}

void TapDrToIdle(std::uint32_t firstFuse, int n) {
    TapShiftDrBuf(firstFuse, n);
    walker.Moves({0});
}

int TapRdDrBuf(std::uint32_t firstFuse, int n) {
    walker.Shift(
        n, [](int) { return 0; }, true);
    walker.Moves({1, 1, 1, 0, 0});
    if (!walker.Collect(bits)) return -1;
    for (std::size_t i = 0; i < bits.size(); ++i) SetBufBit(firstFuse + static_cast<std::uint32_t>(i), bits[i]);
    return 1;
}

void TapWaitToShiftIr(std::uint32_t us) {
    walker.Moves({0});
    HwFunc.DelayUs(us);
    walker.Moves({0, 1, 1, 0, 0});
}

void TapWaitToShiftDr(std::uint32_t us) {
    walker.Moves({0});
    HwFunc.DelayUs(us);
    walker.Moves({0, 1, 0, 0});
}

void TapResetToShiftIr() { walker.Moves({1, 1, 0, 1, 1, 0, 0}); }

JtagPollResult JtagPollStatus(const JtagStatusPoll& poll) {
    JtagPollResult out;
    for (int i = 0; i < poll.tries; ++i) {
        if (poll.progress) {
            const int p = ProgressAbort95(static_cast<int>(static_cast<long long>(i) * 100 / poll.tries));
            if (p != 1) {
                out.result = p;
                return out;
            }
        }
        if (poll.waitUs) HwFunc.DelayUs(poll.waitUs);
        if (poll.waitUnits) HwFunc.Delay(poll.waitUnits);
        if (poll.instruction >= 0) JtagIr(static_cast<std::uint64_t>(poll.instruction));
        out.tries = i + 1;
        if (JtagRdDr(out.status, poll.bits) != 1) return out;
        const JtagPoll v = poll.judge ? poll.judge(out.status) : JtagPoll::Done;
        if (v == JtagPoll::Done) {
            out.result = 1;
            return out;
        }
        if (v == JtagPoll::Failed) return out;
    }
    return out;
}

JtagPoll JtagPromStatus(std::uint32_t status) {
    constexpr std::uint32_t kReady = 0x04, kError = 0x08, kPass = 0x10;
    if (!(status & kReady)) return JtagPoll::Busy;
    return (status & (kError | kPass)) == kPass ? JtagPoll::Done : JtagPoll::Failed;
}

void ResetJtag() {
    JtagPins = JtagPinsData{};
    TapPins = TapPinsData{};
    scan.Reset();
    walker.Reset();
}

}  // namespace fennick
