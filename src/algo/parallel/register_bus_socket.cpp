#include "algo/parallel/register_bus_socket.h"

#include <utility>

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {

bool RegisterBusHasPinRule() {
    if (PinInfo(static_cast<int>(CurDev.PinStyle)).PinCount != 0) return true;
    LogPrintfRed("No pin assignment for the package of %s.", CurDevName);
    return false;
}

bool GroundRegisterBusSocket(std::optional<PowerScope>& scope, std::function<void()> powerDown, bool program,
                             int firstLevel) {
    if (!RegisterBusHasPinRule()) return false;
    OpState.VCCP = program ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(firstLevel, 0, 0, 0);
    scope.emplace(std::move(powerDown));
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    return true;
}

}  // namespace fennick
