#include "hw/service/logic_ic_test.h"

#include "core/program_state.h"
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

bool IcAutoFind(const LgLibrary& library, const IcTestSetup& setup, std::vector<std::string>& found,
                std::string& why) {
    found.clear();
    if (!Prepare(why)) return false;
    SocketOff off;
    PowerLevels(setup);
    for (const LgEntry& e : library.entries) {
        if (IcTestRun(e.pins, e.vectors, setup.xLevel, setup.delayMs, {}) == 1) found.push_back(e.name);
    }
    return true;
}

}  // namespace fennick
