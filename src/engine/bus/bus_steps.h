// Steps the bus-engine classes share: a socket pin's function, the HyperBus
// and octal status polling (time / 2 + 1 status reads, 1800 delay units
// apart, with the progress and abort question before each read when asked)
// and the cells of one page step.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

inline constexpr std::uint32_t kEnginePollDelay = 1800;

// Gives socket pin `pin` (1-48) the engine function `code`; no pin, nothing.
void SetEnginePinFunc(int pin, int code);

// ready(attempt): 1 ready, 0 not yet, -1 the read failed. delayFirst puts the
// delay before every read instead of after a busy one. Returns 1 ready, -1
// time-out or failed read, 3 aborted.
int EngineWaitReady(std::uint32_t time, bool progress, const std::function<int(int attempt)>& ready,
                    bool delayFirst = false);

// Cells of the page step at CurAddr: OpState.Page, cut at ChipEnd and, for a
// program (aligned), at the end of the device page, so that a range that
// starts or ends inside a page sends no cell outside it. The same count the
// page loops give their step; a family that calls a page routine by itself
// (an extra area) gets its own Page.
int PageStepCells(bool aligned);

}  // namespace fennick
