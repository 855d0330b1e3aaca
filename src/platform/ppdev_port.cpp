// The parallel port through ppdev. The I/O base chooses the device: the
// parportN whose base address the kernel reports as that base.
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/port_io.h"

namespace fennick {
namespace {

constexpr int kMaxPorts = 8;

// The parportN of a base, from /proc/sys/dev/parport/parportN/base-addr
// ("888 1912"); -1 when none has it.
int DeviceOfBase(std::uint16_t base) {
    for (int n = 0; n < kMaxPorts; ++n) {
        std::ifstream in("/proc/sys/dev/parport/parport" + std::to_string(n) + "/base-addr");
        unsigned first = 0;
        if (in >> first && first == base) return n;
    }
    return -1;
}

class PpdevPort : public PortIo {
public:
    ~PpdevPort() override { Close(); }

    bool Open(std::uint16_t base, std::string* why) override {
        if (fd_ >= 0 && base_ == base) return true;
        Close();
        const int n = DeviceOfBase(base);
        if (n < 0) {
            if (why) *why = "no parallel port at this address";
            return false;
        }
        const std::string path = "/dev/parport" + std::to_string(n);
        fd_ = ::open(path.c_str(), O_RDWR);
        if (fd_ < 0) {
            if (why)
                *why = errno == EACCES ? path + ": access denied (is your user in the lp group?)"
                                       : path + ": " + std::strerror(errno);
            return false;
        }
        if (ioctl(fd_, PPCLAIM) != 0) {
            if (why) *why = path + ": cannot be claimed: " + std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        base_ = base;
        return true;
    }

    void Close() override {
        if (fd_ < 0) return;
        ioctl(fd_, PPRELEASE);
        ::close(fd_);
        fd_ = -1;
    }

    bool IsOpen() const override { return fd_ >= 0; }

    bool WriteData(std::uint8_t v) override { return fd_ >= 0 && ioctl(fd_, PPWDATA, &v) == 0; }
    bool WriteControl(std::uint8_t v) override { return fd_ >= 0 && ioctl(fd_, PPWCONTROL, &v) == 0; }
    bool ReadStatus(std::uint8_t& value) override {
        std::uint8_t v = 0;
        if (fd_ < 0 || ioctl(fd_, PPRSTATUS, &v) != 0) return false;
        value = v;
        return true;
    }

    bool IsReal() const override { return true; }
    std::string Describe() const override { return "parallel port"; }

private:
    int fd_ = -1;
    std::uint16_t base_ = 0;
};

std::mutex portMutex;
std::unique_ptr<PortIo> current;
// The port in use, read without the lock on every access once there is one.
std::atomic<PortIo*> currentPort{nullptr};

}  // namespace

std::unique_ptr<PortIo> MakePpdevPort() { return std::make_unique<PpdevPort>(); }

PortIo& ThePortIo() {
    if (PortIo* port = currentPort.load(std::memory_order_acquire)) return *port;
    std::lock_guard lock(portMutex);
    if (!current) current = MakePpdevPort();
    currentPort.store(current.get(), std::memory_order_release);
    return *current;
}

void InstallPortIo(std::unique_ptr<PortIo> port) {
    std::lock_guard lock(portMutex);
    std::unique_ptr<PortIo> before = std::move(current);
    current = std::move(port);
    currentPort.store(current.get(), std::memory_order_release);
}

}  // namespace fennick
