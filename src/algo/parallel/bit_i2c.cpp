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

bool FastClock() { return (CurDev.DevFlags & kBitI2cFastClock) != 0; }

void Set(int pin, int level, std::uint32_t us) {
    HwFunc.SetPin(pin, level);
    HwFunc.Delay(us);
}

void ClockPulse() {
    HwFunc.SetPin(kBitI2cClock, kHigh);
    if (!FastClock()) HwFunc.Delay(kEdgeUs);
    HwFunc.SetPin(kBitI2cClock, kLow);
    HwFunc.Delay(kClockLowUs);
}

}  // namespace

void BitI2cStart() {
    Set(kBitI2cData, kHigh, kEdgeUs);
    Set(kBitI2cClock, kHigh, kEdgeUs);
    Set(kBitI2cData, kLow, kEdgeUs);
    Set(kBitI2cClock, kLow, kEdgeUs);
    Set(kBitI2cData, kFloat, kEdgeUs);
}

void BitI2cStop() {
    Set(kBitI2cData, kLow, kEdgeUs);
    Set(kBitI2cClock, kHigh, kEdgeUs);
    Set(kBitI2cData, kHigh, kEdgeUs);
    Set(kBitI2cClock, kLow, kEdgeUs);
    Set(kBitI2cData, kFloat, kEdgeUs);
}

void BitI2cWrByte(int value) {
    for (int i = kBits - 1; i >= 0; --i) {
        HwFunc.SetPin(kBitI2cData, (value >> i) & 1);
        ClockPulse();
    }
    HwFunc.SetPin(kBitI2cData, kFloat);
    ClockPulse();
}

std::uint32_t BitI2cRdByte(int ack) {
    std::uint32_t v = 0;
    for (int i = 0; i < kBits; ++i) {
        v = (v << 1) | static_cast<std::uint32_t>(HwFunc.RdPin(kBitI2cData) & 1);
        ClockPulse();
    }
    HwFunc.SetPin(kBitI2cData, ack != 0 ? kHigh : kLow);
    ClockPulse();
    HwFunc.SetPin(kBitI2cData, kFloat);
    HwFunc.Delay(FastClock() ? kAfterReadFastUs : kAfterReadUs);
    if (LptDirect) OpState.read_d = v;
    return LptDirect ? v : 0;
}

std::uint32_t BitI2cRdCb() {
    std::uint32_t v = 0;
    for (int i = 0; i < kBits; ++i) v = (v << 1) | static_cast<std::uint32_t>(HwFunc.GetPin(kBitI2cData) & 1);
    OpState.read_d = v;
    return v;
}

void BitI2cPowerOff() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

}  // namespace fennick
