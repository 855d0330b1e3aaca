#include "algo/parallel/pin_memory_usb.h"

#include <algorithm>

#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

void InstallPinGroup(int group, std::span<const std::uint8_t> pins) {
    auto& g = PinGroups[static_cast<std::size_t>(group)];
    g.fill(0);
    std::copy_n(pins.begin(), std::min(pins.size(), g.size()), g.begin());
}

std::uint32_t ReadBackGroup(int group, int bits) {
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(group, 0, bits - 1) & mask);
    return OpState.read_d;
}

void ReadBackFromGroup(int group, int bits) {
    USB_Func.ReadFunc = [group, bits] { return ReadBackGroup(group, bits); };
}

int TakeIds() {
    if (!LptDirect && UsbExecute() != 1) return -1;
    IdRd = static_cast<int>(USB_Func.ReadFunc());
    IdRd2 = static_cast<int>(USB_Func.ReadFunc());
    return 1;
}

void PowerDownCeFirst(int ce, std::uint32_t beforeVcc, std::uint32_t beforeGround) {
    if (ce) HwFunc.SetPin(ce, kLvHigh);
    if (beforeVcc) HwFunc.Delay(beforeVcc);
    HwFunc.VccOnOff(0, OpState.VCCP);
    if (beforeGround) HwFunc.Delay(beforeGround);
    HwFunc.GndOnOff(0);
    UsbFlush();
    PowerDownSocket();
}

}  // namespace fennick
