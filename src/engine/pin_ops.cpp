#include "engine/pin_ops.h"

#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kPinCount = 48;
constexpr int kLow = 0, kHigh = 1;
constexpr std::uint32_t kAllPinsLowMs = 100;
// The queue is sent before a pulse once it holds more than this.
constexpr int kPulseQueueLimit = 32758;
// Parallel models: control register 12 routes the clock to one of five pins.
constexpr int kClockReg = 12;
struct ClockPin {
    int pin, bits;
};
constexpr ClockPin kClockPins[] = {{6, 8}, {7, 8}, {22, 2}, {23, 1}, {43, 4}};
// Programming-supply channels: odd socket pins on 1, even ones on 2.
constexpr int kRestVpp = 50;
int VppChannel(int pin) { return pin % 2 == 0 ? 2 : 1; }

int GroupPin(int group, int index) {
    if (group < 0 || group >= kPinGroupCount || index < 0 || index >= kPinGroupSize) return 0;
    return PinGroups[static_cast<std::size_t>(group)][static_cast<std::size_t>(index)];
}

void Edges(int pin, int mode, const auto& afterEdge) {
    const bool highFirst = mode == kPulseHighLow;
    HwFunc.SetPin(pin, highFirst ? kHigh : kLow);
    afterEdge(0);
    HwFunc.SetPin(pin, highFirst ? kLow : kHigh);
    afterEdge(1);
}

}  // namespace

int RdGroupPin(int group, int index) {
    const int pin = GroupPin(group, index);
    return pin == 0 ? 0 : HwFunc.RdPin(pin);
}

void SetGroupPin(int group, int index, int level) {
    if (const int pin = GroupPin(group, index)) HwFunc.SetPin(pin, level);
}

void SwGroupPinV12(int group, int index, int on) {
    if (const int pin = GroupPin(group, index)) HwFunc.VppPin(pin, on);
}

void SwPinGroupV12(int group, int first, int last, std::uint64_t value) {
    ForEachGroupPin(group, first, last, [value](int pin, int i) { HwFunc.VppPin(pin, static_cast<int>((value >> i) & 1)); });
}

void SwPinGroupGnd(int group, int first, int last, std::uint64_t value) {
    ForEachGroupPin(group, first, last, [value](int pin, int i) { HwFunc.GndPin(pin, static_cast<int>((value >> i) & 1)); });
}

void AllPinsLevel(int level, std::uint32_t ms) {
    for (int p = 1; p <= kPinCount; ++p) HwFunc.SetPin(p, level);
    HwFunc.DelayMs(ms);
}

void AllPinsLow() { AllPinsLevel(kLow, kAllPinsLowMs); }

void PinPulse(int pin, int mode) {
    Edges(pin, mode, [](int) {});
}

void PinPulseDly(int pin, int mode, std::uint32_t units) {
    Edges(pin, mode, [units](int) { HwFunc.Delay(units); });
}

void PinPulseDly2(int pin, int mode, std::uint32_t first, std::uint32_t second) {
    Edges(pin, mode, [first, second](int edge) {
        const std::uint32_t d = edge == 0 ? first : second;
        if (d != 0) HwFunc.DelayQ(d);
    });
}

void PinPulseUs(int pin, int mode, std::uint32_t us) {
    if (!LptDirect && UsbQueueLen > kPulseQueueLimit) UsbFlush();
    Edges(pin, mode, [us](int edge) {
        if (edge == 0) HwFunc.DelayUs(us);
    });
}

std::uint32_t PinShiftIn(int dataPin, int count, int clockPin, int clockMode, int flags) {
    std::uint32_t v = 0;
    for (int i = 0; i < count && i < 32; ++i) {
        if (flags & kShiftClockFirst) PinPulse(clockPin, clockMode);
        const std::uint32_t bit = HwFunc.RdPin(dataPin) ? 1u : 0u;
        if (!(flags & kShiftClockFirst)) PinPulse(clockPin, clockMode);
        v |= bit << ((flags & kShiftLsbFirst) ? i : count - 1 - i);
    }
    return v;
}

void PinShiftOut(std::uint32_t value, int dataPin, int count, int clockPin, int clockMode, int flags) {
    for (int j = 0; j < count && j < 32; ++j) {
        // Flag bit 0 means most significant first here, the opposite of PinShiftIn.
        const int bitNo = (flags & kShiftLsbFirst) ? count - 1 - j : j;
        const int bit = static_cast<int>((value >> bitNo) & 1);
        if (flags & kShiftClockFirst) {
            PinPulse(clockPin, clockMode);
            HwFunc.SetPin(dataPin, bit);
        } else {
            HwFunc.SetPin(dataPin, bit);
            PinPulse(clockPin, clockMode);
        }
    }
}

void SetClkPin(int pin, int on) {
    if (!LptDirect) {
        if (on) HwFunc.SetPin(pin, kLow);
        UsbClkOut(pin, on);
        return;
    }
    if (!on) {
        HwFunc.WrReg(kClockReg, 0);
        return;
    }
    HwFunc.SetPin(pin, kLow);
    for (const auto& c : kClockPins)
        if (c.pin == pin) HwFunc.WrReg(kClockReg, c.bits);
}

int PollPin(int pin, int level, std::uint32_t delayUs, int count) {
    if (!LptDirect) {
        UsbQueueWaitPin(pin, level, delayUs * static_cast<std::uint32_t>(count > 0 ? count : 1));
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        if (HwFunc.RdPin(pin) == level) return 1;
        HwFunc.DelayUs(delayUs);
    }
    return -1;
}

void VppPinSwitch(int pin, int on, int level) {
    const int channel = VppChannel(pin);
    if (on != 1) {
        HwFunc.SetLevel(channel, level);
        if (!LptDirect) HwFunc.DelayQ(3);
        HwFunc.VppPin(pin, on);
        return;
    }
    HwFunc.VppPin(pin, on);
    HwFunc.SetLevel(channel, level);
    if (!LptDirect) HwFunc.DelayQ(5);
}

void VppPinSet(int on, int level, int pin) {
    HwFunc.VppPin(pin, on ? 1 : 0);
    HwFunc.SetLevel(VppChannel(pin), on ? level : kRestVpp);
}

}  // namespace fennick
