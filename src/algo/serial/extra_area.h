// Extra areas of a serial flash kept in the buffer after the main array:
// security registers, secured OTP, information rows. An area is a list of
// equal regions at chip addresses of their own, laid one after the other in
// the buffer from a buffer address on (normally the device size). Some parts
// are entered into their OTP by a command and left by another; some carry
// factory bytes at the start of the area that are read but never programmed
// or compared.
#pragma once

#include <cstdint>
#include <vector>

#include "algo/serial/flash_port.h"

namespace fennick {

struct ExtraArea {
    std::vector<std::uint32_t> addrs;  // chip address of each region
    std::uint32_t regionSize = 0;
    std::uint32_t pageSize = 256;  // program chunks inside a region (0: the region at once)
    std::uint8_t enterCmd = 0;     // 0: none
    std::uint8_t exitCmd = 0;
    std::uint8_t readCmd = 0x03;
    std::uint8_t programCmd = 0x02;
    std::uint8_t eraseCmd = 0;  // 0: the area is not erased
    int addrBytes = 3;
    int dummyBytes = 0;  // of the read
    SpiLines lines = SpiLines::Single;
    // Factory bytes at the start of the area: read (type 2) but neither
    // programmed nor compared.
    std::uint32_t factoryBytes = 0;
    // A region whose buffer bytes are all blank is not programmed.
    bool skipBlankRegions = false;
    std::uint32_t programTime = 300;
    std::uint32_t eraseTime = 1000;
};

// Bytes the area takes in the buffer.
inline std::uint32_t ExtraAreaSize(const ExtraArea& a) {
    return static_cast<std::uint32_t>(a.addrs.size()) * a.regionSize;
}

// Reads the area (every byte through the data step of `type`), programs it
// from the buffer (op kSfProgram) or erases its regions (op kSfErase). The
// exit command is sent whatever the result. 1, -1 or 3.
int RunExtraArea(FlashPort& port, const ExtraArea& area, int op, int type, std::uint32_t bufAddr);

}  // namespace fennick
