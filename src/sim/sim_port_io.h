// The parallel port of the simulator: one simulated programmer at its port
// base, on the same virtual clock as the rest of the simulator.
#pragma once

#include <memory>

#include "platform/port_io.h"
#include "sim/lpt_programmer.h"

namespace fennick::sim {

class SimPortIo : public PortIo {
public:
    SimPortIo(const LptProgrammerSetup& setup, std::shared_ptr<VirtualClock> clock)
        : programmer_(std::make_shared<LptProgrammer>(setup, std::move(clock))) {}

    LptProgrammer& Programmer() { return *programmer_; }

    bool Open(std::uint16_t base, std::string* why) override {
        open_ = base == programmer_->Setup().base;
        if (!open_ && why) *why = "no parallel port at this address";
        return open_;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    void WriteData(std::uint8_t v) override {
        if (open_) programmer_->WriteData(v);
    }
    void WriteControl(std::uint8_t v) override {
        if (open_) programmer_->WriteControl(v);
    }
    std::uint8_t ReadStatus() override { return open_ ? programmer_->ReadStatus() : 0x00; }
    bool IsReal() const override { return false; }
    std::string Describe() const override { return "simulated parallel-port programmer"; }

private:
    std::shared_ptr<LptProgrammer> programmer_;
    bool open_ = false;
};

}  // namespace fennick::sim
