#include "hw/lpt/lpt_pin_engine.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/pin_latch.h"

namespace fennick {
namespace {

constexpr int kPinLatches = 12;

// Latch bit of a socket pin after the model's offset; -1 for a pin below
// the latches (pins 1 to 4 of model 1).
int BitOf(int pin) {
    const int b = pin + PinOfs - 1;
    return b >= 0 && b < 48 ? b : -1;
}

std::uint8_t& FloatReg(int b) { return PinLatch[static_cast<std::size_t>(2 * (b / 8))]; }
std::uint8_t& LevelReg(int b) { return PinLatch[static_cast<std::size_t>(2 * (b / 8) + 1)]; }

// Applies a level to the shadows; reports the registers that changed.
void Apply(int b, int level, bool* floatChanged, bool* levelChanged) {
    const auto mask = static_cast<std::uint8_t>(1u << (b % 8));
    std::uint8_t& f = FloatReg(b);
    std::uint8_t& l = LevelReg(b);
    *floatChanged = *levelChanged = false;
    if (level == 2) {
        *floatChanged = !(f & mask);
        f = static_cast<std::uint8_t>(f | mask);
        return;
    }
    if (f & mask) {
        f = static_cast<std::uint8_t>(f & ~mask);
        *floatChanged = true;
    }
    const std::uint8_t nl = static_cast<std::uint8_t>(level ? l | mask : l & ~mask);
    *levelChanged = true;
    l = nl;
}

int LptRdPin(int pin) {
    const int b = BitOf(pin);
    if (b < 0) return 0;
    return (HwFunc.RdReg(b / 8) >> (b % 8)) & 1;
}

void LptSetPin(int pin, int level) {
    const int b = BitOf(pin);
    if (b < 0 || level < 0 || level > 2) return;
    bool f = false, l = false;
    Apply(b, level, &f, &l);
    if (level == 2 || f) HwFunc.WrReg(2 * (b / 8), FloatReg(b));
    if (level != 2) HwFunc.WrReg(2 * (b / 8) + 1, LevelReg(b));
}

// Writes every pin latch whose shadow changed since the copy.
void WriteChanged(const std::array<std::uint8_t, kPinLatches>& before) {
    for (int r = 0; r < kPinLatches; ++r)
        if (PinLatch[static_cast<std::size_t>(r)] != before[static_cast<std::size_t>(r)])
            HwFunc.WrReg(r, PinLatch[static_cast<std::size_t>(r)]);
}

std::array<std::uint8_t, kPinLatches> Snapshot() {
    std::array<std::uint8_t, kPinLatches> s{};
    std::copy_n(PinLatch.begin(), kPinLatches, s.begin());
    return s;
}

void LptSetGroup(int g, int first, int last, std::uint64_t value) {
    const auto before = Snapshot();
    ForEachGroupPin(g, first, last, [value](int pin, int i) {
        const int b = BitOf(pin);
        bool f = false, l = false;
        if (b >= 0) Apply(b, static_cast<int>((value >> i) & 1), &f, &l);
    });
    WriteChanged(before);
}

void LptFloatGroup(int g, int first, int last) {
    const auto before = Snapshot();
    ForEachGroupPin(g, first, last, [](int pin, int) {
        const int b = BitOf(pin);
        bool f = false, l = false;
        if (b >= 0) Apply(b, 2, &f, &l);
    });
    WriteChanged(before);
}

std::uint64_t LptRdGroup(int g, int first, int last) {
    std::array<int, 6> cache;
    cache.fill(-1);  // each input register is read once per call
    std::uint64_t v = 0;
    ForEachGroupPin(g, first, last, [&](int pin, int i) {
        const int b = BitOf(pin);
        if (b < 0) return;
        int& reg = cache[static_cast<std::size_t>(b / 8)];
        if (reg < 0) reg = HwFunc.RdReg(b / 8);
        if ((reg >> (b % 8)) & 1) v |= std::uint64_t{1} << i;
    });
    return v;
}

void Ramp(int channel, int from, int to, int step, int us, bool up) {
    step = std::max(step, 1);  // a step of 0 would never arrive
    for (int level = from; up ? level <= to : level >= to; level += up ? step : -step) {
        HwFunc.SetLevel(channel, level);
        if (us) HwFunc.DelayUs(static_cast<std::uint32_t>(us));
    }
    HwFunc.SetLevel(channel, to);
}

}  // namespace

void RegisterLptPinEngine() {
    HwFuncTable& t = BindSlots(BindStep::PinRoutines, 0);
    t.RdPin = LptRdPin;
    t.SetPin = LptSetPin;
    t.RdGroup = LptRdGroup;
    t.SetGroup = LptSetGroup;
    t.FloatGroup = LptFloatGroup;
    t.RampUp = [](int c, int from, int to, int step, int us) { Ramp(c, from, to, step, us, true); };
    t.RampDown = [](int c, int from, int to, int step, int us) { Ramp(c, from, to, step, us, false); };
}

}  // namespace fennick
