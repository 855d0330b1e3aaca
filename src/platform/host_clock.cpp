#include "platform/host_clock.h"

#include <chrono>
#include <thread>

namespace fennick {
namespace {

class SystemClock : public HostClock {
public:
    void SleepUs(std::uint64_t us) override { std::this_thread::sleep_for(std::chrono::microseconds(us)); }
    std::uint64_t NowUs() override {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
};

SystemClock systemClock;
HostClock* current = &systemClock;

}  // namespace

HostClock& Clock() { return *current; }
void InstallClock(HostClock* clock) { current = clock ? clock : &systemClock; }

}  // namespace fennick
