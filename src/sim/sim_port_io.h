// The parallel port of the simulator: one simulated programmer at its port
// base, on the same virtual clock as the rest of the simulator.
#pragma once

#include <memory>

#include "platform/port_io.h"
#include "sim/chip_image.h"
#include "sim/lpt_programmer.h"

namespace fennick::sim {

class SimPortIo : public PortIo {
public:
    SimPortIo(const LptProgrammerSetup& setup, std::shared_ptr<VirtualClock> clock)
        : clock_(clock), programmer_(std::make_shared<LptProgrammer>(setup, std::move(clock))) {}

    LptProgrammer& Programmer() { return *programmer_; }

    // The chip in every socket follows the selected device, its adapter and
    // the row's record (0: not known), as on the USB port.
    void SelectDevice(const std::string& deviceName, int adapter = 0, int algo = 0) {
        Board& b = programmer_->board();
        b.SaveChip();
        for (int n = 0; n < b.SocketCount(); ++n)
            b.InsertChip(deviceName, MakeSeatedChip(deviceName, adapter, algo),
                         folder_.empty() ? std::string() : ChipImageFile(folder_, deviceName, n), n);
    }
    void SetImageFolder(const std::string& folder) { folder_ = folder; }

    bool Open(std::uint16_t base, std::string* why) override {
        open_ = base == programmer_->Setup().base;
        if (!open_ && why) *why = "no parallel port at this address";
        return open_;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    // An access to a closed port, or one that the transfer fault takes,
    // does not reach the programmer.
    bool WriteData(std::uint8_t v) override {
        return open_ && programmer_->GatedWriteData(v);
    }
    bool WriteControl(std::uint8_t v) override {
        return open_ && programmer_->GatedWriteControl(v);
    }
    bool ReadStatus(std::uint8_t& value) override {
        if (!open_ || !programmer_->GatedReadStatus(value)) {
            clock_->Advance(1);  // time passes for a failed poll too
            return false;
        }
        return true;
    }
    bool IsReal() const override { return false; }
    std::string Describe() const override { return "simulated parallel-port programmer"; }

private:
    std::shared_ptr<VirtualClock> clock_;
    std::shared_ptr<LptProgrammer> programmer_;
    bool open_ = false;
    std::string folder_;
};

}  // namespace fennick::sim
