#include "engine/bus/bus_wait.h"

#include "engine/loops.h"
#include "hw/hw_func.h"

namespace fennick {

int EngineWaitReady(std::uint32_t time, bool progress, const std::function<int(int attempt)>& ready,
                    bool delayFirst) {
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

}  // namespace fennick
