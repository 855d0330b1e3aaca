#include "engine/pin_power.h"

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"

namespace fennick {

int PinSupplyLevel(int op, int readOffset) {
    OpState.VCCP = op == 1 ? pg.Vccp / 10 : OpState.VCCV + readOffset;
    return OpState.VCCP;
}

void SetPinLevels(std::span<const PinLevel> pins) {
    for (const auto& p : pins)
        if (p.pin != 0) HwFunc.SetPin(p.pin, p.level);
}

int PinPowerOn(const PinPowerUp& up, int op) {
    const int level = PinSupplyLevel(op, up.readOffset);
    HwFunc.SetPull(up.pull, level);
    if (up.levels && !up.groundFirst) HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    if (up.levels && up.groundFirst) HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(up.groundMs);
    ReleasePins(1, 48);
    SetPinLevels(up.rest);
    // A package whose ground was refused marks the link: no VCC then.
    if (HwLinkFailed()) return -1;
    if (up.beforeVcc != 0) HwFunc.Delay(up.beforeVcc);
    HwFunc.VccOnOff(1, level);
    HwFunc.DelayMs(up.vccMs);
    SetPinLevels(up.after);
    return HwLinkFailed() ? -1 : 1;
}

void PinPowerOff(const PinPowerDown& down) {
    SetPinLevels(down.first);
    if (down.beforeVcc != 0) HwFunc.Delay(down.beforeVcc);
    HwFunc.VccOnOff(0, OpState.VCCP);
    if (down.afterVcc != 0) HwFunc.Delay(down.afterVcc);
    if (down.ground) HwFunc.GndOnOff(0);
    if (down.afterGround != 0) HwFunc.Delay(down.afterGround);
}

int PackagePinCount() { return PinInfo(CurDev.PinStyle).PinCount; }

}  // namespace fennick
