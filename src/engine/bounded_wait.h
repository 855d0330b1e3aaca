// The one bounded wait of the device families: ask a condition up to a number
// of times with a delay between the tries, and say whether it came true, the
// budget ran out, the user stopped the run or the transport failed.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

enum class WaitOutcome { Ready, TimedOut, Aborted, Failed };

struct WaitBudget {
    int tries = 1;               // asked at most this often (at least once)
    std::uint32_t delayUs = 0;   // HwFunc.DelayUs between two tries
    bool progress = false;       // show try / tries as percentage (capped at 95)
    // False for the short waits inside a cell loop: a break the user asks
    // for stays pending and the loop takes it at its next look, where it
    // ends the run as a break and not as the cell's failure. A wait that
    // shows progress is always breakable.
    bool breakable = true;
};

// poll: 1 ready, 0 not yet, -1 the transport or chip failed. The abort check
// (ESC, confirmed by the user) runs before every try of a breakable wait.
WaitOutcome WaitUntil(const WaitBudget& budget, const std::function<int()>& poll);

// The operation result of an outcome: 1 ready, 3 user break, -1 otherwise.
int WaitResult(WaitOutcome outcome);

}  // namespace fennick
