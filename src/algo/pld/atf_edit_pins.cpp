#include "algo/pld/atf_edit_pins.h"

#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1;

}  // namespace

void AtfShiftBit(int dataIn, int clock, int bit) {
    HwFunc.SetPin(dataIn, bit);
    HwFunc.Delay(3);
    HwFunc.SetPin(clock, kHigh);
    HwFunc.Delay(3);
    HwFunc.SetPin(clock, kLow);
    HwFunc.Delay(3);
    HwFunc.SetPin(dataIn, kLow);
    HwFunc.Delay(3);
}

void AtfStrobe(int strobe, bool trailing) {
    HwFunc.Delay(2);
    HwFunc.SetPin(strobe, kLow);
    HwFunc.Delay(2);
    HwFunc.SetPin(strobe, kHigh);
    if (trailing) HwFunc.Delay(1);
}

void AtfProgramPulse(int progVerify, int strobe, std::uint32_t width, PulseUnit unit) {
    HwFunc.SetPin(progVerify, kHigh);
    HwFunc.Delay(5);
    HwFunc.SetPin(strobe, kLow);
    if (unit == PulseUnit::Ms)
        HwFunc.DelayMs(width);
    else
        HwFunc.DelayUs(width);
    HwFunc.SetPin(strobe, kHigh);
    HwFunc.Delay(5);
    HwFunc.SetPin(progVerify, kLow);
    HwFunc.Delay(5);
}

}  // namespace fennick
