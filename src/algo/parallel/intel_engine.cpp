#include "algo/parallel/intel_engine.h"

#include "catalogue/current_device.h"
#include "engine/bus/parallel_engine.h"
#include "engine/op_state.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

int IntelCtrlPin(ParCtrl c) { return ParPinMap.C(c); }

void IntelSetCtrl(ParCtrl c, int function) { SetParPinFunc(IntelCtrlPin(c), function); }

int IntelLoadMap() {
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    return LoadParPinMap();
}

void IntelEnginePowerDown() {
    IntelSetCtrl(kCtrlOe, kParFuncHigh);
    IntelSetCtrl(kCtrlCe, kParFuncHigh);
    HwFunc.WrReg(kParRegEngine, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

int IntelReadVcc() { return OpState.VCCV > 0 ? OpState.VCCV : pg.VccN; }

int IntelReadWords(std::span<std::uint16_t> words) {
    if (RdParBlock(static_cast<int>(words.size())) != 1) return -1;
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = UsbRbWord(static_cast<int>(i));
    return 1;
}

std::uint16_t IntelReadWord() {
    std::uint16_t w = 0xFFFF;
    if (IntelReadWords(std::span(&w, 1)) != 1) return 0xFFFF;
    return w;
}

void IntelVppScope::On() {
    VppOnOff(1);
    on_ = true;
}

void IntelVppScope::Off() {
    if (!on_) return;
    on_ = false;
    VppOnOff(0);
}

}  // namespace fennick
