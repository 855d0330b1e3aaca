// The simulated programmer's time. Waits that the programmer runs and waits
// that the host makes both advance it; none costs real time.
#pragma once

#include <cstdint>

#include "platform/host_clock.h"

namespace fennick::sim {

class VirtualClock : public HostClock {
public:
    void SleepUs(std::uint64_t us) override { now_ += us; }
    std::uint64_t NowUs() override { return now_; }
    void Advance(std::uint64_t us) { now_ += us; }

private:
    std::uint64_t now_ = 0;
};

}  // namespace fennick::sim
