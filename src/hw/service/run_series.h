// A series of runs of one device operation, started one after the other
// through StartOp as a menu command would start them: the handler link and
// the repeat-run window drive it from their timers. The series ends when
// RunCount reaches RepeatMax; a run in progress is never cut short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fennick {

// The number of finished runs a series waits for.
extern int RepeatMax;

// One operation a series may run.
struct RunFunction {
    const char* text;
    int opCode;
};
// The operations the device's operation flags allow, in menu order: blank
// check, program, read, verify, erase, auto.
std::vector<RunFunction> RunFunctions(std::uint32_t opFlags);

class RunSeries {
public:
    // What one tick found.
    enum class Tick { Idle, Running, Ended };

    bool Running() const { return running_; }
    // Starts a series of opCode runs: RunCount back to 0.
    void Start(int opCode);
    // Ends the series; a run in progress finishes on its worker.
    void Stop() { running_ = false; }
    // The timer step: while running, ends the series once RunCount has
    // reached RepeatMax (Ended), else starts the next run when no operation
    // is busy (Running).
    Tick Step();
    int OpCode() const { return opCode_; }

private:
    bool running_ = false;
    int opCode_ = -1;
};

}  // namespace fennick
