// Steps the bus-engine protocol classes share: their status polling (time / 2
// + 1 status reads, 1800 delay units apart, with the progress and abort
// question before each read when asked) and the cut of a page at ChipEnd.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

inline constexpr std::uint32_t kEnginePollDelay = 1800;

// ready(attempt): 1 ready, 0 not yet, -1 the read failed. delayFirst puts the
// delay before every read instead of after a busy one. Returns 1 ready, -1
// time-out or failed read, 3 aborted.
int EngineWaitReady(std::uint32_t time, bool progress, const std::function<int(int attempt)>& ready,
                    bool delayFirst = false);

// Cells of the page (OpState.Page) at a device address that lie inside the
// device range: a page program sends no cell past ChipEnd.
int PageInRange(std::uint32_t addr);

}  // namespace fennick
