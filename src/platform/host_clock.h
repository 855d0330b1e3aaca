// The host's clock for waits that the program itself makes (a pause after a
// firmware download, say). The simulated programmer installs its virtual clock
// here, so that such waits cost no real time against it.
#pragma once

#include <cstdint>

namespace fennick {

class HostClock {
public:
    virtual ~HostClock() = default;
    virtual void SleepUs(std::uint64_t us) = 0;
    virtual std::uint64_t NowUs() = 0;  // monotonic
};

HostClock& Clock();
// Installs a clock (null: back to the system's); the caller keeps it alive.
void InstallClock(HostClock* clock);

inline void SleepMs(std::uint64_t ms) { Clock().SleepUs(ms * 1000); }

}  // namespace fennick
