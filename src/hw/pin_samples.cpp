#include "hw/pin_samples.h"

#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kPins = 48;

bool Direct() { return LptDirect == 1; }

}  // namespace

void PinSamples::Pin(int pin) {
    asks_.push_back({pin, -1});
    if (Direct())
        values_.push_back(static_cast<std::uint64_t>(HwFunc.RdPin(pin)));
    else
        HwFunc.RdPin(pin);
}

void PinSamples::Group(int group) {
    asks_.push_back({0, group});
    if (Direct())
        values_.push_back(HwFunc.RdGroup(group, 0, kPins - 1));
    else
        HwFunc.RdGroup(group, 0, kPins - 1);
}

bool PinSamples::Collect() {
    if (Direct()) return true;
    if (UsbExecute() != 1) return false;
    values_.clear();
    for (const Ask& a : asks_)
        values_.push_back(a.group < 0 ? static_cast<std::uint64_t>(HwFunc.GetPin(a.pin))
                                      : HwFunc.GetGroup(a.group, 0, kPins - 1));
    return true;
}

void PinSamples::Clear() {
    asks_.clear();
    values_.clear();
}

}  // namespace fennick
