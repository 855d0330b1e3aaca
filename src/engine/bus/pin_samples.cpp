#include "engine/bus/pin_samples.h"

#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

void PinSamples::Take(int pin) {
    const int level = HwFunc.RdPin(pin);
    if (!LptDirect) return;
    if (pos_ >= direct_.size()) {
        direct_.clear();
        pos_ = 0;
    }
    direct_.push_back(static_cast<std::uint8_t>(level != 0));
}

int PinSamples::Collect() {
    if (LptDirect) return HwLinkFailed() ? -1 : 1;
    return UsbExecute() == 1 ? 1 : -1;
}

int PinSamples::Next(int pin) {
    if (!LptDirect) return HwFunc.GetPin(pin);
    return pos_ < direct_.size() ? direct_[pos_++] : 0;
}

}  // namespace fennick
