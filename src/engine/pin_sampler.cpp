#include "engine/pin_sampler.h"

#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

void PinSampler::Sample(int pin) {
    if (LptDirect) {
        values_.push_back(static_cast<std::uint8_t>(HwFunc.RdPin(pin) != 0));
        return;
    }
    HwFunc.RdPin(pin);
    pins_.push_back(static_cast<std::uint8_t>(pin));
}

void PinSampler::SampleBus(std::span<const int> pins) {
    for (int p : pins) Sample(p);
}

int PinSampler::Collect() {
    if (pins_.empty()) return 1;
    if (UsbExecute() != 1) {
        pins_.clear();
        return -1;
    }
    // The queued reads come back in the order they were queued.
    for (std::uint8_t p : pins_) values_.push_back(static_cast<std::uint8_t>(HwFunc.GetPin(p) != 0));
    pins_.clear();
    return 1;
}

int PinSampler::Pending() const { return static_cast<int>(values_.size() - next_ + pins_.size()); }

int PinSampler::Next() {
    if (next_ >= values_.size()) return 0;
    const int v = values_[next_++];
    if (next_ == values_.size()) {
        // Everything consumed: start over so that the buffer does not grow
        // over a long walk.
        values_.clear();
        next_ = 0;
    }
    return v;
}

std::uint64_t PinSampler::NextBits(int count) {
    std::uint64_t v = 0;
    for (int i = 0; i < count && i < 64; ++i) v |= static_cast<std::uint64_t>(Next()) << i;
    return v;
}

void PinSampler::Clear() {
    pins_.clear();
    values_.clear();
    next_ = 0;
}

int SamplePinNow(int pin) {
    PinSampler s;
    s.Sample(pin);
    if (s.Collect() != 1) return -1;
    return s.Next();
}

}  // namespace fennick
