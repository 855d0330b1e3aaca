#include "engine/bus/bus_steps.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {

void SetEnginePinFunc(int pin, int code) {
    if (pin == busreg::kNoPin) return;
    HwFunc.WrReg(busreg::kPinSelect, pin - 1);
    HwFunc.WrReg(busreg::kPinFunc, code);
}

int EngineWaitReady(std::uint32_t time, bool progress, const std::function<int(int attempt)>& ready, bool delayFirst) {
    const std::uint32_t tries = time / 2 + 1;
    for (std::uint32_t i = 0; i < tries; ++i) {
        if (progress) {
            const int r = ProgressAbort95(static_cast<int>(static_cast<std::uint64_t>(i) * 100 / tries));
            if (r != 1) return 3;
        }
        if (delayFirst) HwFunc.Delay(kEnginePollDelay);
        const int r = ready(static_cast<int>(i));
        if (r < 0) return -1;
        if (r > 0) return 1;
        if (!delayFirst) HwFunc.Delay(kEnginePollDelay);
    }
    return -1;
}

int PageStepCells(bool aligned) {
    const std::uint64_t page = std::max<std::uint32_t>(OpState.Page, 1);
    const std::uint64_t addr = OpState.CurAddr;
    std::uint64_t n = page;
    if (aligned) n = page - addr % page;
    if (addr <= ChipEnd) n = std::min<std::uint64_t>(n, std::uint64_t{ChipEnd} - addr + 1);
    return static_cast<int>(n);
}

}  // namespace fennick
