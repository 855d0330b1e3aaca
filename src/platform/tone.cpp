#include "platform/tone.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace fennick {

namespace {

constexpr int kTimerClockHz = 1193180;  // the tone generator's input clock

}  // namespace

void PlayTone(int hz, int ms) {
    if (hz <= 0 || ms <= 0) return;
    const int fd = ::open("/dev/console", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (::ioctl(fd, KIOCSOUND, kTimerClockHz / hz) != 0) {
        ::close(fd);
        return;
    }
    std::thread([fd, ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::ioctl(fd, KIOCSOUND, 0);
        ::close(fd);
    }).detach();
}

}  // namespace fennick
