#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace fennick {
namespace {

constexpr int kPorts = 4;
std::array<std::string, kPorts + 1> gPaths;

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string SerialPortPath(int port) {
    if (port < 1 || port > kPorts) return {};
    const std::string env = "FENNICK_COM" + std::to_string(port);
    if (const char* v = std::getenv(env.c_str()); v && *v) return v;
    if (!gPaths[static_cast<std::size_t>(port)].empty()) return gPaths[static_cast<std::size_t>(port)];
    return "/dev/ttyS" + std::to_string(port - 1);
}

void SetSerialPortPath(int port, const std::string& path) {
    if (port >= 1 && port <= kPorts) gPaths[static_cast<std::size_t>(port)] = path;
}

void ResetSerialPortPaths() {
    for (auto& p : gPaths) p.clear();
}

int SerialPortNumber(const std::string& text) {
    for (int n = 1; n <= kPorts; ++n)
        if (text == "Com" + std::to_string(n)) return n;
    return 0;
}

void SerialLineSettings(termios& t, int baud, SerialParity parity) {
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP | PARMRK | IGNPAR);
    switch (parity) {
        case SerialParity::None:
            break;
        case SerialParity::Odd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case SerialParity::Even:
            t.c_cflag |= PARENB;
            break;
        case SerialParity::Mark:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case SerialParity::Space:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    // Parity checking on: a character with a parity error is dropped.
    if (parity != SerialParity::None) t.c_iflag |= INPCK | IGNPAR;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (baud == 9600 || baud == 57600) {
        const speed_t s = baud == 9600 ? B9600 : B57600;
        cfsetispeed(&t, s);
        cfsetospeed(&t, s);
    }
}

SerialPort::SerialPort() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

SerialPort::~SerialPort() {
    Close();
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

bool SerialPort::IsOpen() const { return fd_ >= 0; }

bool SerialPort::Open(const std::string& path, int baud, SerialParity parity) {
    Close();
    path_ = path;
    if (path.empty()) {
        lastError_ = ENOENT;
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    auto fail = [&] {
        lastError_ = errno;
        ::close(fd);
        return false;
    };
    // Not shared: a second opener gets EBUSY.
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) return fail();
    termios t{};
    if (tcgetattr(fd, &t) != 0) return fail();
    tcflush(fd, TCIOFLUSH);
    SerialLineSettings(t, baud, parity);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        // A line without parity generation (a pseudo-terminal) takes the
        // rest of the settings and says EINVAL; it is usable when the rate
        // and the character size stand as asked.
        termios now{};
        if (errno != EINVAL || tcgetattr(fd, &now) != 0 || cfgetospeed(&now) != cfgetospeed(&t) ||
            (now.c_cflag & CSIZE) != CS8 || (now.c_iflag & (IXON | IXOFF)) != 0)
            return fail();
    }
    // DTR and RTS stay low: the line has no modem control. A device without
    // modem lines (a pseudo-terminal) has nothing to clear.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    // A stale wake-up from an earlier use of the port must not end the first read.
    std::uint8_t drain[16];
    while (wakeRead_ >= 0 && ::read(wakeRead_, drain, sizeof drain) > 0) {
    }
    return true;
}

bool SerialPort::Close() {
    if (fd_ < 0) return false;
    int lines = TIOCM_DTR;
    ioctl(fd_, TIOCMBIC, &lines);
    tcflush(fd_, TCIOFLUSH);
    // The exclusive mark belongs to the line, not to this descriptor.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    return true;
}

void SerialPort::Purge() {
    if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

bool SerialPort::Write(std::span<const std::uint8_t> bytes, int timeoutMs) {
    if (fd_ < 0) {
        lastError_ = EBADF;
        return false;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            lastError_ = errno;
            return false;
        }
        const int left = MsLeft(end);
        if (left == 0) {
            lastError_ = ETIMEDOUT;
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, left);
    }
    return true;
}

bool SerialPort::Write(const std::string& text, int timeoutMs) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), timeoutMs);
}

int SerialPort::Read(std::span<std::uint8_t> buffer, int timeoutMs) {
    if (fd_ < 0) {
        lastError_ = EBADF;
        return -1;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int r = poll(p, wakeRead_ >= 0 ? 2 : 1, MsLeft(end));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            lastError_ = errno;
            return -1;
        }
        if (r == 0) return 0;
        if (wakeRead_ >= 0 && (p[1].revents & POLLIN)) {
            std::uint8_t drain[16];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
            return 0;
        }
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n > 0) return static_cast<int>(n);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            lastError_ = n == 0 ? EPIPE : errno;
            return -1;
        }
        if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            lastError_ = EPIPE;
            return -1;
        }
    }
}

void SerialPort::Wake() {
    if (wakeWrite_ >= 0) {
        const std::uint8_t b = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &b, 1);
    }
}

}  // namespace fennick
