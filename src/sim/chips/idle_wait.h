// The time a test access port spent in Run-Test/Idle, for the chips whose
// timed instructions act when the port leaves that state after their
// minimum wait there.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/tap_chip.h"

namespace fennick::sim {

class IdleWait {
public:
    // Called with every move of the controller; the microseconds spent in
    // Run-Test/Idle when this move leaves it.
    std::optional<std::uint64_t> Moved(TapState before, TapState after, std::uint64_t now) {
        if (after == TapState::Idle && before != TapState::Idle) {
            idle_ = true;
            since_ = now;
            return std::nullopt;
        }
        if (before != TapState::Idle || after == TapState::Idle || !idle_) return std::nullopt;
        idle_ = false;
        return now - since_;
    }
    void Reset() { idle_ = false; }

private:
    bool idle_ = false;
    std::uint64_t since_ = 0;
};

}  // namespace fennick::sim
