#include "algo/parallel/jedec_engine_session.h"

#include "catalogue/current_device.h"
#include "engine/bus/parallel_engine.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

void SetCtrl(ParCtrl c, int function) { SetParPinFunc(ParPinMap.C(c), function); }

}  // namespace

int LoadEngineMap(const ParPinMapData& map, int busTiming) {
    ParPinMap = map;
    // The option dialogs call in without an operation run: the device's
    // logic may not be loaded yet (nothing is sent when it is).
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    if (LoadParPinMap() != 1) return -1;
    HwFunc.WrReg(kParRegBusTiming, busTiming);
    return 1;
}

int EngineVcc(int op) {
    // The option dialogs call in outside an operation, whose preparation
    // sets the read level: then it is the device's own.
    const int readVcc = OpState.VCCV > 0 ? OpState.VCCV : pg.VccN;
    return op == kEngineOpProgram ? pg.Vccp / 10 : readVcc;
}

void PowerUpEngine(int vcc, const EnginePowerUp& steps) {
    SetCtrl(kCtrlReset, kParFuncLow);
    if (steps.wpLowFirst) SetCtrl(kCtrlWp, kParFuncLow);
    OpState.VCCP = vcc;
    HwFunc.SetPull(steps.pullMode, steps.pullAt33Above36 && vcc > 36 ? 33 : vcc);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(static_cast<std::uint32_t>(steps.vccSettleMs));
    SetCtrl(kCtrlReset, kParFuncHigh);
    if (steps.waitAfterReset) {
        HwFunc.DelayMs(1);
        if (steps.supplies) steps.supplies();
        SetCtrl(kCtrlByte, kParFuncHigh);  // word mode
        SetCtrl(kCtrlWp, kParFuncHigh);
    } else {
        SetCtrl(kCtrlWp, kParFuncHigh);
        HwFunc.DelayMs(1);
        if (steps.supplies) steps.supplies();
    }
    SetCtrl(kCtrlCe, kParFuncLow);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    HwFunc.DelayMs(static_cast<std::uint32_t>(steps.settleMs));
}

void PowerDownEngine(const std::function<void()>& first, const std::function<void()>& engineOff) {
    if (first) first();
    SetCtrl(kCtrlOe, kParFuncHigh);
    SetCtrl(kCtrlCe, kParFuncHigh);
    HwFunc.WrReg(kParRegEngine, 0);
    if (engineOff) engineOff();
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

}  // namespace fennick
