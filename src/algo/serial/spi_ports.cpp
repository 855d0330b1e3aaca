#include "algo/serial/spi_ports.h"

#include "core/log.h"
#include "core/result.h"

namespace fennick {
namespace {

// A port whose class is not in this build: every operation is refused before
// anything is powered.
class AbsentPort final : public FlashPort {
public:
    explicit AbsentPort(const char* name) : name_(name) {}
    int Open(int) override {
        LogPrintf("%s not available", name_);
        return kFailure;
    }
    void Close() override {}
    int Transfer(const SpiFrame&) override { return kFailure; }
    int WaitReady(std::uint32_t, bool) override { return kWaitTimeout; }
    std::uint32_t BlockSize() const override { return 1; }

private:
    const char* name_;
};

}  // namespace

FlashPort& SpiPort() {
    static AbsentPort port("spi");
    return port;
}

FlashPort& Spi2Port() {
    static AbsentPort port("spi2");
    return port;
}

}  // namespace fennick
