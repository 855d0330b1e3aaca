#include "algo/serial/classic/clock_engine.h"

#include "core/log.h"
#include "core/result.h"
#include "engine/bounded_wait.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr std::uint64_t kMaxClocks = 200;
// 200 clocks take well under a millisecond at the engine's clock. A break is
// left to the caller's loop: taken here it would read as an engine that
// does not answer.
constexpr WaitBudget kClockBudget{.tries = 1000, .delayUs = 10, .breakable = false};

}  // namespace

int EngineIdle() {
    const auto r = WaitUntil(kClockBudget, [] { return (HwFunc.RdReg(kEngStatus) & kEngBusyBit) ? 0 : 1; });
    if (r == WaitOutcome::Ready) return kSuccess;
    LogPrintf("-The programmer's clock engine does not answer.");
    return kFailure;
}

int EngineClocks(std::uint64_t n) {
    while (n > 0) {
        const std::uint64_t now = n > kMaxClocks ? kMaxClocks : n;
        HwFunc.WrReg(kEngClockCount, static_cast<int>(now));
        if (EngineIdle() != kSuccess) return kFailure;
        n -= now;
    }
    return kSuccess;
}

}  // namespace fennick
