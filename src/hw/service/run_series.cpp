#include "hw/service/run_series.h"

#include "core/program_state.h"
#include "core/worker.h"

namespace fennick {

int RepeatMax = 1;

namespace {

struct FunctionRow {
    const char* text;
    int opCode;
    int flagBit;
};

constexpr FunctionRow kFunctions[] = {
    {"Blank Check", 0, 0}, {"Program", 1, 1}, {"Read", 2, 2}, {"Verify", 3, 3}, {"Erase", 5, 5}, {"Auto", 10, 10},
};

}  // namespace

std::vector<RunFunction> RunFunctions(std::uint32_t opFlags) {
    std::vector<RunFunction> out;
    for (const FunctionRow& r : kFunctions)
        if (opFlags & (1u << r.flagBit)) out.push_back({r.text, r.opCode});
    return out;
}

void RunSeries::Start(int opCode) {
    opCode_ = opCode;
    RunCount = 0;
    running_ = true;
}

RunSeries::Tick RunSeries::Step() {
    if (!running_) return Tick::Idle;
    if (RunCount >= RepeatMax) {
        running_ = false;
        return Tick::Ended;
    }
    if (Busy == 0 && opCode_ >= 0) StartOp(opCode_);
    return Tick::Running;
}

}  // namespace fennick
