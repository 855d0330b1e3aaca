// The USB port on libusb-1.0. Each open device claims its first interface; the
// endpoints are taken from the alternate setting that carries bulk endpoints.
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/usb_port.h"

namespace fennick {
namespace {

UsbStatus FromLibusb(int rc) {
    switch (rc) {
        case LIBUSB_SUCCESS:
            return UsbStatus::Ok;
        case LIBUSB_ERROR_NOT_FOUND:
            return UsbStatus::NotFound;
        case LIBUSB_ERROR_ACCESS:
            return UsbStatus::AccessDenied;
        case LIBUSB_ERROR_BUSY:
            return UsbStatus::Busy;
        case LIBUSB_ERROR_TIMEOUT:
            return UsbStatus::Timeout;
        case LIBUSB_ERROR_PIPE:
            return UsbStatus::Stall;
        case LIBUSB_ERROR_NO_DEVICE:
            return UsbStatus::Gone;
        case LIBUSB_ERROR_OVERFLOW:
            return UsbStatus::Overflow;
        default:
            return UsbStatus::Error;
    }
}

std::string LocationOf(libusb_device* dev) {
    std::uint8_t ports[8];
    const int n = libusb_get_port_numbers(dev, ports, 8);
    std::string loc = std::to_string(libusb_get_bus_number(dev)) + "-";
    for (int i = 0; i < n; ++i) loc += (i ? "." : "") + std::to_string(ports[i]);
    if (n <= 0) loc += "a" + std::to_string(libusb_get_device_address(dev));
    return loc;
}

class LibUsbDevice : public UsbDevice {
public:
    LibUsbDevice(libusb_device_handle* h, std::vector<UsbEndpoint> eps) : handle_(h), endpoints_(std::move(eps)) {}
    ~LibUsbDevice() override {
        libusb_release_interface(handle_, 0);
        libusb_close(handle_);
    }

    std::vector<UsbEndpoint> Endpoints() const override { return endpoints_; }

    UsbTransfer Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::span<std::uint8_t> data, unsigned timeoutMs) override {
        const int rc = libusb_control_transfer(handle_, requestType, request, value, index, data.data(),
                                               static_cast<std::uint16_t>(data.size()), timeoutMs);
        if (rc < 0) return {FromLibusb(rc), 0};
        return {UsbStatus::Ok, static_cast<std::size_t>(rc)};
    }

    UsbTransfer BulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned timeoutMs) override {
        return Bulk(endpoint, const_cast<std::uint8_t*>(data.data()), data.size(), timeoutMs);
    }
    UsbTransfer BulkIn(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs) override {
        return Bulk(endpoint, data.data(), data.size(), timeoutMs);
    }

private:
    UsbTransfer Bulk(std::uint8_t endpoint, std::uint8_t* data, std::size_t size, unsigned timeoutMs) {
        int moved = 0;
        const int rc = libusb_bulk_transfer(handle_, endpoint, data, static_cast<int>(size), &moved, timeoutMs);
        return {FromLibusb(rc), static_cast<std::size_t>(std::max(moved, 0))};
    }

    libusb_device_handle* handle_;
    std::vector<UsbEndpoint> endpoints_;
};

class LibUsbPort : public UsbPort {
public:
    LibUsbPort() {
        if (libusb_init(&ctx_) != 0) ctx_ = nullptr;
    }
    ~LibUsbPort() override {
        if (ctx_) libusb_exit(ctx_);
    }

    std::vector<UsbDeviceInfo> Enumerate(std::uint16_t vendor) override {
        std::vector<UsbDeviceInfo> found;
        if (!ctx_) return found;
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx_, &list);
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != vendor) continue;
            found.push_back({d.idVendor, d.idProduct, d.bcdDevice, LocationOf(list[i])});
        }
        if (list) libusb_free_device_list(list, 1);
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
        return found;
    }

    std::unique_ptr<UsbDevice> Open(const UsbDeviceInfo& want, UsbStatus* why) override {
        UsbStatus status = UsbStatus::NotFound;
        std::unique_ptr<UsbDevice> opened;
        if (ctx_) {
            libusb_device** list = nullptr;
            const ssize_t n = libusb_get_device_list(ctx_, &list);
            for (ssize_t i = 0; i < n && !opened; ++i) {
                libusb_device_descriptor d{};
                if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != want.vendor ||
                    d.idProduct != want.product || LocationOf(list[i]) != want.location)
                    continue;
                opened = OpenOne(list[i], &status);
            }
            if (list) libusb_free_device_list(list, 1);
        }
        if (why) *why = opened ? UsbStatus::Ok : status;
        return opened;
    }

    bool IsReal() const override { return true; }
    std::string Describe() const override { return "USB"; }

private:
    std::unique_ptr<UsbDevice> OpenOne(libusb_device* dev, UsbStatus* status) {
        libusb_device_handle* h = nullptr;
        int rc = libusb_open(dev, &h);
        if (rc != 0) {
            *status = FromLibusb(rc);
            return nullptr;
        }
        libusb_set_auto_detach_kernel_driver(h, 1);
        rc = libusb_claim_interface(h, 0);
        if (rc != 0) {
            *status = FromLibusb(rc);
            libusb_close(h);
            return nullptr;
        }
        std::vector<UsbEndpoint> eps;
        libusb_config_descriptor* cfg = nullptr;
        if (libusb_get_active_config_descriptor(dev, &cfg) == 0 && cfg->bNumInterfaces > 0) {
            const libusb_interface& itf = cfg->interface[0];
            // The programmer's firmware may put its bulk endpoints on an
            // alternate setting; take the first that has any.
            for (int alt = 0; alt < itf.num_altsetting && eps.empty(); ++alt) {
                const libusb_interface_descriptor& d = itf.altsetting[alt];
                for (int e = 0; e < d.bNumEndpoints; ++e) {
                    const auto& ep = d.endpoint[e];
                    if ((ep.bmAttributes & 3) == LIBUSB_TRANSFER_TYPE_BULK)
                        eps.push_back({ep.bEndpointAddress, ep.wMaxPacketSize});
                }
                if (!eps.empty() && d.bAlternateSetting != 0)
                    libusb_set_interface_alt_setting(h, 0, d.bAlternateSetting);
            }
            libusb_free_config_descriptor(cfg);
        }
        *status = UsbStatus::Ok;
        return std::make_unique<LibUsbDevice>(h, std::move(eps));
    }

    libusb_context* ctx_ = nullptr;
};

std::mutex portMutex;
std::unique_ptr<UsbPort> current;

}  // namespace

const char* UsbStatusText(UsbStatus s) {
    switch (s) {
        case UsbStatus::Ok:
            return "ok";
        case UsbStatus::NotFound:
            return "no such device";
        case UsbStatus::AccessDenied:
            return "access denied";
        case UsbStatus::Busy:
            return "device in use";
        case UsbStatus::Timeout:
            return "timed out";
        case UsbStatus::Stall:
            return "endpoint stalled";
        case UsbStatus::Gone:
            return "device gone";
        case UsbStatus::Overflow:
            return "overflow";
        case UsbStatus::Error:
            break;
    }
    return "transfer error";
}

std::unique_ptr<UsbPort> MakeLibUsbPort() { return std::make_unique<LibUsbPort>(); }

UsbPort& TheUsbPort() {
    std::lock_guard lock(portMutex);
    if (!current) current = MakeLibUsbPort();
    return *current;
}

void InstallUsbPort(std::unique_ptr<UsbPort> port) {
    std::lock_guard lock(portMutex);
    current = std::move(port);
}

std::string UsbAccessDeniedText() {
    return "The system denies access to the USB programmer. Install the device rule that comes with "
           "Fennick: run \"scripts/udev-rule install\" from its source folder (or fill the vendor "
           "identifier into 60-fennick.rules.in, copy it to /etc/udev/rules.d/60-fennick.rules and run "
           "\"udevadm control --reload\"), make sure your user is in the plugdev group, then unplug the "
           "programmer and plug it in again.";
}

}  // namespace fennick
