// The status polling of the bus-engine protocol classes: time / 2 + 1 status
// reads, 1800 delay units apart, with the progress and abort question before
// each read when asked.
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

}  // namespace fennick
