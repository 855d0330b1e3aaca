// The USB port of the simulator: one or more simulated programmers on a
// virtual bus, sharing one virtual clock. The hardware layer drives it exactly
// as it drives libusb.
#pragma once

#include <memory>
#include <vector>

#include "platform/usb_port.h"
#include "sim/usb_programmer.h"
#include "sim/virtual_clock.h"

namespace fennick::sim {

class SimUsbPort : public UsbPort {
public:
    SimUsbPort();

    // Plugs in another programmer; returns it.
    UsbProgrammer& Plug(const UsbProgrammerSetup& setup);
    std::size_t Count() const { return programmers_.size(); }
    UsbProgrammer& At(std::size_t i) { return *programmers_[i]; }
    std::shared_ptr<VirtualClock> Clock() const { return clock_; }

    // The chip in every socket follows the selected device: its model, with
    // its array kept under the folder; a device without a model leaves the
    // sockets empty, and so does a chip that does not fit the adapter the
    // device's row names (0: none). Arrays of the chips taken out are saved
    // first. A known record of the row (algo, 0: not known) leaves a model
    // of another record's target out.
    void SelectDevice(const std::string& deviceName, int adapter = 0, int algo = 0);
    // Writes every socket's chip to its image file.
    void SaveChips();
    void SetImageFolder(const std::string& folder) { folder_ = folder; }

    std::vector<UsbDeviceInfo> Enumerate(std::uint16_t vendor) override;
    std::unique_ptr<UsbDevice> Open(const UsbDeviceInfo& device, UsbStatus* why) override;
    bool IsReal() const override { return false; }
    std::string Describe() const override;

private:
    std::shared_ptr<VirtualClock> clock_;
    std::string folder_;
    std::vector<std::shared_ptr<UsbProgrammer>> programmers_;
};

}  // namespace fennick::sim
