#include "algo/parallel/bit_i2c.h"

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr std::uint32_t kEdgeUs = 2, kClockLowUs = 4;
constexpr std::uint32_t kAfterReadUs = 5, kAfterReadFastUs = 4;
constexpr int kBits = 8;

bool FastClock(const BitI2cPins& p) { return p.fastClock && (CurDev.DevFlags & kBitI2cFastClock) != 0; }

void Set(int pin, int level, std::uint32_t us) {
    HwFunc.SetPin(pin, level);
    HwFunc.Delay(us);
}

void ClockPulse(const BitI2cPins& p) {
    HwFunc.SetPin(p.clock, kHigh);
    if (!FastClock(p)) HwFunc.Delay(kEdgeUs);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.Delay(kClockLowUs);
}

constexpr BitI2cPins kFixedPins{};

}  // namespace

void BitI2cStartOn(const BitI2cPins& p) {
    Set(p.data, kHigh, kEdgeUs);
    Set(p.clock, kHigh, kEdgeUs);
    Set(p.data, kLow, kEdgeUs);
    Set(p.clock, kLow, kEdgeUs);
    Set(p.data, kFloat, kEdgeUs);
}

void BitI2cStopOn(const BitI2cPins& p) {
    Set(p.data, kLow, kEdgeUs);
    Set(p.clock, kHigh, kEdgeUs);
    Set(p.data, kHigh, kEdgeUs);
    Set(p.clock, kLow, kEdgeUs);
    Set(p.data, kFloat, kEdgeUs);
}

void BitI2cWrByteOn(const BitI2cPins& p, int value) {
    for (int i = kBits - 1; i >= 0; --i) {
        HwFunc.SetPin(p.data, (value >> i) & 1);
        ClockPulse(p);
    }
    HwFunc.SetPin(p.data, kFloat);
    ClockPulse(p);
}

std::uint32_t BitI2cRdByteOn(const BitI2cPins& p, int ack) {
    std::uint32_t v = 0;
    for (int i = 0; i < kBits; ++i) {
        v = (v << 1) | static_cast<std::uint32_t>(HwFunc.RdPin(p.data) & 1);
        ClockPulse(p);
    }
    HwFunc.SetPin(p.data, ack != 0 ? kHigh : kLow);
    ClockPulse(p);
    HwFunc.SetPin(p.data, kFloat);
    HwFunc.Delay(FastClock(p) ? kAfterReadFastUs : kAfterReadUs);
    if (LptDirect) OpState.read_d = v;
    return LptDirect ? v : 0;
}

std::uint32_t BitI2cRdCbOn(const BitI2cPins& p) {
    std::uint32_t v = 0;
    for (int i = 0; i < kBits; ++i) v = (v << 1) | static_cast<std::uint32_t>(HwFunc.GetPin(p.data) & 1);
    OpState.read_d = v;
    return v;
}

void BitI2cStart() { BitI2cStartOn(kFixedPins); }
void BitI2cStop() { BitI2cStopOn(kFixedPins); }
void BitI2cWrByte(int value) { BitI2cWrByteOn(kFixedPins, value); }
std::uint32_t BitI2cRdByte(int ack) { return BitI2cRdByteOn(kFixedPins, ack); }
std::uint32_t BitI2cRdCb() { return BitI2cRdCbOn(kFixedPins); }

void BitI2cPowerOff() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

}  // namespace fennick
