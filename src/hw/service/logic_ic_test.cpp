#include "hw/service/logic_ic_test.h"

#include "core/program_state.h"
#include "core/services.h"
#include "hw/connection.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kSupplySettleMs = 10;

struct SocketOff {
    ~SocketOff() { HwFunc.Reset(); }
};

// Connects quietly and loads the pin-level logic; false with why.
bool Prepare(std::string& why) {
    if (ConnectProgrammer(kConnectCheck) != 1) {
        why = "The programmer does not answer.";
        return false;
    }
    if (CurLogic != kIcTestLogic && HwFunc.DownLogic(kIcTestLogic) != 1) {
        CurLogic = -1;
        why = "The test logic could not be loaded.";
        return false;
    }
    return true;
}

void PowerLevels(const IcTestSetup& s) {
    HwFunc.Reset();
    HwFunc.SetPull(1, s.vccTenths);
    HwFunc.SetLevels(0, 0, s.vccTenths, s.vccTenths);
    HwFunc.DelayMs(kSupplySettleMs);
}

}  // namespace

int IcTestVectors(std::string_view vectors, const IcTestSetup& setup, const VectorShow& show, VectorRunResult& run,
                  std::string& why) {
    run = {};
    if (CountVectors(vectors, setup.pins) == 0) {
        why = "Buffer is empty.";
        return 0;
    }
    if (!Prepare(why)) return 0;
    SocketOff off;
    PowerLevels(setup);
    const int r = IcTestRun(setup.pins, vectors, setup.xLevel, setup.delayMs, show, &run);
    if (r == 0) why = "The programmer could not be read.";
    return r;
}

namespace {

bool FindMatching(const std::vector<std::pair<int, std::string_view>>& entries, const IcTestSetup& setup,
                  std::vector<int>& matched, std::string& why) {
    matched.clear();
    if (!Prepare(why)) return false;
    SocketOff off;
    PowerLevels(setup);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (IcTestRun(entries[i].first, entries[i].second, setup.xLevel, setup.delayMs, {}) == 1)
            matched.push_back(static_cast<int>(i));
    return true;
}

IcTestSetup SetupOf(const IcTestJob& j) { return {j.pins, j.xLevel, j.vccTenths, j.delayMs}; }

}  // namespace

bool IcAutoFind(const LgLibrary& library, const IcTestSetup& setup, std::vector<std::string>& found, std::string& why) {
    found.clear();
    std::vector<std::pair<int, std::string_view>> entries;
    for (const LgEntry& e : library.entries) entries.emplace_back(e.pins, e.vectors);
    std::vector<int> matched;
    if (!FindMatching(entries, setup, matched, why)) return false;
    for (int i : matched) found.push_back(library.entries[static_cast<std::size_t>(i)].name);
    return true;
}

void RegisterLogicIcTest() {
    Svc().IcTest = [](const IcTestJob& job, IcTestOutcome& outcome) {
        VectorRunResult run;
        outcome = {};
        const int r = IcTestVectors(job.vectors, SetupOf(job), job.show, run, outcome.why);
        outcome.failIndex = run.failIndex;
        outcome.in = run.in;
        outcome.out = run.out;
        return r;
    };
    Svc().IcAutoFind = [](const std::vector<IcTestJob>& jobs, const IcTestJob& setup, std::vector<int>& matched,
                          std::string& why) {
        std::vector<std::pair<int, std::string_view>> entries;
        for (const IcTestJob& j : jobs) entries.emplace_back(j.pins, j.vectors);
        return FindMatching(entries, SetupOf(setup), matched, why);
    };
}

}  // namespace fennick
