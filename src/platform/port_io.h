// The parallel port of the older programmers: byte writes to the data port
// (base + 0) and the control port (base + 2), byte reads of the status port
// (base + 1). The real form runs on the kernel's parallel-port device
// (ppdev); the simulated programmer supplies another.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fennick {

class PortIo {
public:
    virtual ~PortIo() = default;

    // Claims the port whose I/O base is given; on failure why says what
    // stood in the way. A port already open at another base is released.
    virtual bool Open(std::uint16_t base, std::string* why) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Each access returns false when it did not reach the port (the device
    // went away, an I/O error); a failed read leaves value as it was.
    virtual bool WriteData(std::uint8_t value) = 0;
    virtual bool WriteControl(std::uint8_t value) = 0;
    virtual bool ReadStatus(std::uint8_t& value) = 0;

    // True when real hardware stands behind the port (see UsbPort::IsReal).
    virtual bool IsReal() const = 0;
    virtual std::string Describe() const = 0;
};

// The port in force: ppdev until another one is installed.
PortIo& ThePortIo();
void InstallPortIo(std::unique_ptr<PortIo> port);
std::unique_ptr<PortIo> MakePpdevPort();

}  // namespace fennick
