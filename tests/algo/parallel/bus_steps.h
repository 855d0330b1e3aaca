// The steps a parallel family gave the simulated programmer, as short texts
// read from its trace, and the comparison of a run's steps with the list the
// family's flow chart expects. A test turns on the trace's register access
// (StepRecorder), runs an entry, takes the steps of the registers and lines
// it cares about, and checks that an expected run of steps is there, how
// often, and in which order.
//
// Step texts:
//   "r4=21"        register 4 written with 21
//   "r6?"          register 6 read (the value is data, not a step)
//   "vpp34+"       the programming supply switched onto socket pin 34 ("-": off)
//   "vcc+" "gnd-"  VCC and ground switched (any pin, switch or relay)
//   "L2=120"       supply channel 2 set to 12.0 V (0.1 V)
//   "wait 100"     a wait of 100 us
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sim/trace.h"

namespace fennick::test {

// What of the trace becomes a step.
struct StepView {
    std::set<int> writes;    // registers whose writes are steps
    std::set<int> reads;     // registers whose reads are steps
    bool switches = true;    // vpp, vcc and ground switches
    std::set<int> supplies;  // supply channels whose levels are steps
    int waitsFrom = -1;      // waits of at least this many us are steps (-1: none)
};

using Steps = std::vector<std::string>;

// Register access goes into the trace for the life of the recorder.
class StepRecorder {
public:
    explicit StepRecorder(sim::Trace& t) : t_(t) {
        t_.Clear();
        t_.KeepRegisterAccess(true);
    }
    ~StepRecorder() { t_.KeepRegisterAccess(false); }
    StepRecorder(const StepRecorder&) = delete;
    StepRecorder& operator=(const StepRecorder&) = delete;

private:
    sim::Trace& t_;
};

inline Steps StepsOf(const sim::Trace& trace, const StepView& view) {
    Steps out;
    for (const auto& e : trace.Events()) {
        switch (e.kind) {
            case sim::TraceKind::Write:
                if (view.writes.contains(e.a)) out.push_back("r" + std::to_string(e.a) + "=" + std::to_string(e.b));
                break;
            case sim::TraceKind::Read:
                if (view.reads.contains(e.a)) out.push_back("r" + std::to_string(e.a) + "?");
                break;
            case sim::TraceKind::Switch: {
                if (!view.switches) break;
                const char* sign = e.b ? "+" : "-";
                if (e.text == "vpp") out.push_back("vpp" + std::to_string(e.a) + sign);
                // The relays of the parallel-port models count as the switches.
                if (e.text.starts_with("vcc") || e.text.starts_with("gnd")) out.push_back(e.text.substr(0, 3) + sign);
                break;
            }
            case sim::TraceKind::Supply:
                if (view.supplies.contains(e.a))
                    out.push_back("L" + std::to_string(e.a) + "=" + std::to_string(e.b / 100));
                break;
            case sim::TraceKind::Delay:
                if (view.waitsFrom >= 0 && e.a >= view.waitsFrom) out.push_back("wait " + std::to_string(e.a));
                break;
            default:
                break;
        }
    }
    // A switch is traced once a pin: the same step on several VCC or ground
    // pins at once is one step.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const std::string& a, const std::string& b) {
                              return a == b && (a.starts_with("vcc") || a.starts_with("gnd"));
                          }),
              out.end());
    return out;
}

// The steps as one line, for failure messages (gtest shortens long lists).
inline std::string Join(const Steps& steps) {
    std::string out;
    for (const auto& st : steps) out += (out.empty() ? "" : " ") + st;
    return out;
}

// Where run starts in steps at or after from; steps.size() when it is not there.
inline std::size_t FindRun(const Steps& steps, const Steps& run, std::size_t from = 0) {
    if (from > steps.size()) return steps.size();
    const auto it = std::search(steps.begin() + static_cast<std::ptrdiff_t>(from), steps.end(), run.begin(), run.end());
    return static_cast<std::size_t>(it - steps.begin());
}

// How often run appears, without overlaps.
inline int CountRun(const Steps& steps, const Steps& run) {
    int n = 0;
    for (std::size_t at = FindRun(steps, run); at < steps.size(); at = FindRun(steps, run, at + run.size())) ++n;
    return n;
}

inline int CountStep(const Steps& steps, const std::string& step) {
    return static_cast<int>(std::count(steps.begin(), steps.end(), step));
}

// The steps from the first run of `first` to the end of the next run of
// `last` after it (empty when either is missing).
inline Steps Between(const Steps& steps, const Steps& first, const Steps& last) {
    const std::size_t a = FindRun(steps, first);
    if (a >= steps.size()) return {};
    const std::size_t b = FindRun(steps, last, a + first.size());
    if (b >= steps.size()) return {};
    return Steps(steps.begin() + static_cast<std::ptrdiff_t>(a),
                 steps.begin() + static_cast<std::ptrdiff_t>(b + last.size()));
}

// run appears in steps as consecutive steps.
inline ::testing::AssertionResult HasRun(const Steps& steps, const Steps& run) {
    if (FindRun(steps, run) < steps.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no run [" << Join(run) << "] in [" << Join(steps) << "]";
}

// The runs appear in this order, each after the end of the one before.
inline ::testing::AssertionResult HasRunsInOrder(const Steps& steps, const std::vector<Steps>& runs) {
    std::size_t at = 0;
    for (const auto& run : runs) {
        at = FindRun(steps, run, at);
        if (at >= steps.size())
            return ::testing::AssertionFailure()
                   << "no run [" << Join(run) << "] after the ones before it in [" << Join(steps) << "]";
        at += run.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace fennick::test
