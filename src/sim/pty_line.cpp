#include "sim/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fennick::sim {

PtyLine::PtyLine() {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
        ::close(fd);
        return;
    }
    const char* name = ptsname(fd);
    if (!name) {
        ::close(fd);
        return;
    }
    // The master passes bytes as they are: no echo or line editing of its own.
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    slave_ = name;
    fd_ = fd;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

PtyLine::~PtyLine() {
    if (fd_ >= 0) ::close(fd_);
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

bool PtyLine::Write(const std::string& bytes) {
    std::size_t done = 0;
    int idle = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            idle = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        // Nobody reads the other end: give up after a second rather than block.
        if (++idle > 100) return false;
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 10);
    }
    return true;
}

void PtyLine::TryWrite(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = ::write(fd_, bytes.data(), bytes.size());
}

std::string PtyLine::Read(int timeoutMs, std::size_t max) {
    std::string out;
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(p, wakeRead_ >= 0 ? 2 : 1, timeoutMs) <= 0) return out;
    if (wakeRead_ >= 0 && (p[1].revents & POLLIN)) {
        char drain[16];
        while (::read(wakeRead_, drain, sizeof drain) > 0) {
        }
        return out;
    }
    if (!(p[0].revents & POLLIN)) {
        // The other end is not open: nothing can come, but keep the caller's pace.
        usleep(static_cast<useconds_t>(std::min(timeoutMs, 20)) * 1000);
        return out;
    }
    out.resize(max);
    const ssize_t n = ::read(fd_, out.data(), max);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::string PtyLine::ReadUntilQuiet(int quietMs) {
    std::string all;
    for (;;) {
        std::string s = Read(quietMs);
        if (s.empty()) return all;
        all += s;
    }
}

void PtyLine::Wake() {
    if (wakeWrite_ >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &b, 1);
    }
}

}  // namespace fennick::sim
