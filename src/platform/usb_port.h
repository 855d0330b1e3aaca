// The USB side of the programmers: list devices by their identifiers, open one,
// and exchange control requests and bulk transfers with time-outs. The real
// form runs on libusb; the simulated programmer supplies another form, so the
// drivers above never know which one answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fennick {

// Request-type bits of a control request (direction, type, recipient device).
inline constexpr std::uint8_t kUsbHostToDevice = 0x00;
inline constexpr std::uint8_t kUsbDeviceToHost = 0x80;
inline constexpr std::uint8_t kUsbTypeClass = 0x20;
inline constexpr std::uint8_t kUsbTypeVendor = 0x40;

enum class UsbStatus {
    Ok,
    NotFound,      // no such device (or it has gone while re-enumerating)
    AccessDenied,  // the system refuses to open the device for this user
    Busy,          // another program holds the device
    Timeout,
    Stall,
    Gone,  // unplugged, or re-enumerated since it was opened
    Overflow,
    Error,
};

const char* UsbStatusText(UsbStatus status);

struct UsbTransfer {
    UsbStatus status = UsbStatus::Error;
    std::size_t length = 0;  // bytes actually moved
    bool ok() const { return status == UsbStatus::Ok; }
};

struct UsbDeviceInfo {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::uint16_t release = 0;  // bcdDevice
    std::string location;       // bus and port path: stable while the device stays plugged
};

struct UsbEndpoint {
    std::uint8_t address = 0;  // 0x80 set for an in endpoint
    std::uint16_t maxPacket = 0;
};

// One opened device. Closing is releasing the object.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    // The bulk endpoints of the device's first interface, in descriptor order.
    virtual std::vector<UsbEndpoint> Endpoints() const = 0;
    // A control request; data is written (host to device) or filled.
    virtual UsbTransfer Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t index, std::span<std::uint8_t> data, unsigned timeoutMs) = 0;
    virtual UsbTransfer BulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned timeoutMs) = 0;
    virtual UsbTransfer BulkIn(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs) = 0;
};

class UsbPort {
public:
    virtual ~UsbPort() = default;

    // Devices of the vendor now present, in a stable order (by location).
    virtual std::vector<UsbDeviceInfo> Enumerate(std::uint16_t vendor) = 0;
    // Opens the device at that location; on failure why says what stood in the way.
    virtual std::unique_ptr<UsbDevice> Open(const UsbDeviceInfo& device, UsbStatus* why) = 0;
    // True when real hardware stands behind the port: images that are only
    // stand-ins must never be sent there.
    virtual bool IsReal() const = 0;
    // A short name for messages and the title bar ("USB", "simulated Yorvane-III").
    virtual std::string Describe() const = 0;
};

// The port in force: libusb until another one is installed.
UsbPort& TheUsbPort();
// Replaces the port in force (the simulator at start-up, tests); null goes back to libusb.
void InstallUsbPort(std::unique_ptr<UsbPort> port);
std::unique_ptr<UsbPort> MakeLibUsbPort();

// What the user should do when the system refuses access to a programmer.
std::string UsbAccessDeniedText();

}  // namespace fennick
