#include "engine/power_scope.h"

#include "hw/hw_func.h"
#include "hw/link_state.h"

namespace fennick {

namespace {

// A transfer that failed marks the link, and a marked link sends nothing; the
// power-down is still sent, and the mark kept for whoever asks next.
void PowerDown() {
    const bool failed = HwLinkFailed();
    ClearLinkFailure();
    HwFunc.Reset();
    if (failed) NoteLinkFailure();
}

}  // namespace

PowerScope::PowerScope() : off_(PowerDown) {}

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
