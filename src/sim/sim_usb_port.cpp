#include "sim/sim_usb_port.h"

#include "sim/chip_image.h"

namespace fennick::sim {
namespace {

// An open handle; it stays tied to the enumeration it was opened in, so that
// it goes stale when the programmer re-enumerates.
class SimUsbHandle : public UsbDevice {
public:
    SimUsbHandle(std::shared_ptr<UsbProgrammer> p) : p_(std::move(p)), epoch_(p_->Epoch()) {}

    std::vector<UsbEndpoint> Endpoints() const override { return p_->Endpoints(); }
    UsbTransfer Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::span<std::uint8_t> data, unsigned) override {
        return p_->Control(epoch_, requestType, request, value, index, data);
    }
    UsbTransfer BulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned) override {
        return p_->BulkOut(epoch_, endpoint, data);
    }
    UsbTransfer BulkIn(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned) override {
        return p_->BulkIn(epoch_, endpoint, data);
    }

private:
    std::shared_ptr<UsbProgrammer> p_;
    int epoch_;
};

}  // namespace

SimUsbPort::SimUsbPort() : clock_(std::make_shared<VirtualClock>()) {}

UsbProgrammer& SimUsbPort::Plug(const UsbProgrammerSetup& setup) {
    programmers_.push_back(
        std::make_shared<UsbProgrammer>(setup, clock_, "sim-" + std::to_string(programmers_.size() + 1)));
    return *programmers_.back();
}

std::vector<UsbDeviceInfo> SimUsbPort::Enumerate(std::uint16_t vendor) {
    std::vector<UsbDeviceInfo> found;
    for (const auto& p : programmers_)
        if (p->Plugged() && p->Info().vendor == vendor) found.push_back(p->Info());
    return found;
}

std::unique_ptr<UsbDevice> SimUsbPort::Open(const UsbDeviceInfo& device, UsbStatus* why) {
    for (const auto& p : programmers_)
        if (p->Plugged() && p->Info().location == device.location) {
            if (why) *why = UsbStatus::Ok;
            return std::make_unique<SimUsbHandle>(p);
        }
    if (why) *why = UsbStatus::NotFound;
    return nullptr;
}

void SimUsbPort::SelectDevice(const std::string& deviceName, int adapter, int algo) {
    for (std::size_t i = 0; i < programmers_.size(); ++i) {
        Board& b = programmers_[i]->board();
        b.SaveChip();
        const std::string file =
            folder_.empty() ? std::string() : ChipImageFile(folder_, deviceName, static_cast<int>(i));
        b.InsertChip(deviceName, MakeSeatedChip(deviceName, adapter, algo), file);
    }
}

void SimUsbPort::SaveChips() {
    for (auto& p : programmers_) p->board().SaveChip();
}

std::string SimUsbPort::Describe() const {
    if (programmers_.empty()) return "simulated programmer";
    return std::string("simulated ") + ModelNameOf(programmers_.front()->Setup().model);
}

}  // namespace fennick::sim
