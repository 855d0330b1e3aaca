#include "engine/power_scope.h"

#include "hw/hw_func.h"
#include "hw/link_state.h"

namespace fennick {

// A transfer that failed marks the link, and a marked link sends nothing; the
// power-down is still sent, and the mark kept for whoever asks next. A
// transfer of the power-down itself that is lost would leave the socket
// powered, so the power-down goes again, a few times at most: a programmer
// that has gone answers none of them.
//
// The supply levels go to 0 before the reset releases the pins one by one:
// with VPP still up, a chip select that falls on the way down is a program
// pulse at whatever address the pins then show.
namespace {
constexpr int kPowerDownAttempts = 3;
}

void PowerDownSocket() {
    bool failed = HwLinkFailed();
    for (int attempt = 0; attempt < kPowerDownAttempts; ++attempt) {
        ClearLinkFailure();
        HwFunc.SetLevels(0, 0, 0, 0);
        HwFunc.Reset();
        if (!HwLinkFailed()) break;
        failed = true;
    }
    if (failed) NoteLinkFailure();
}

PowerScope::PowerScope() : off_(PowerDownSocket) {}

PowerScope::PowerScope(std::function<void()> off) : off_(std::move(off)) {}

PowerScope::~PowerScope() {
    // A power-down that throws must not end the program from a destructor.
    try {
        Off();
    } catch (...) {
    }
}

void PowerScope::Off() {
    if (!off_) return;
    auto off = std::move(off_);
    off_ = nullptr;
    off();
}

}  // namespace fennick
