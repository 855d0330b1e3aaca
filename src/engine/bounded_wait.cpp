#include "engine/bounded_wait.h"

#include <algorithm>

#include "core/progress.h"
#include "engine/loops.h"
#include "hw/hw_func.h"

namespace fennick {

WaitOutcome WaitUntil(const WaitBudget& budget, const std::function<int()>& poll) {
    const int tries = std::max(budget.tries, 1);
    for (int i = 0; i < tries; ++i) {
        if (budget.progress) {
            if (ProgressAbort95(static_cast<int>(static_cast<long long>(i) * 100 / tries)) != 1)
                return WaitOutcome::Aborted;
        } else if (budget.breakable && AbortRequested()) {
            return WaitOutcome::Aborted;
        }
        const int r = poll();
        if (r == 1) return WaitOutcome::Ready;
        if (r < 0) return WaitOutcome::Failed;
        if (i + 1 < tries && budget.delayUs != 0) HwFunc.DelayUs(budget.delayUs);
    }
    return WaitOutcome::TimedOut;
}

int WaitResult(WaitOutcome outcome) {
    switch (outcome) {
        case WaitOutcome::Ready:
            return 1;
        case WaitOutcome::Aborted:
            return 3;
        default:
            return -1;
    }
}

}  // namespace fennick
