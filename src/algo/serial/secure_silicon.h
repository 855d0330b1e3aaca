// The secure silicon region of the Spansion-type SPI flash, kept in the
// buffer right after the main array: read with 0x4B (one dummy byte),
// programmed with 0x42 in pages; its first bytes are set at the factory and
// are stored by a read but never programmed or compared.
#pragma once

#include <cstdint>

#include "algo/serial/flash_port.h"

namespace fennick {

struct SecureSilicon {
    std::uint32_t size = 1024;
    std::uint32_t factory = 32;  // bytes at the head set at the factory
    std::uint32_t page = 512;
    bool skipBlank = true;       // pages of erased bytes are not sent
    std::uint32_t waitTime = 0;  // polling limit after each page
    int addrBytes = 3;           // 4 on parts switched to four address bytes
};

// The region through the data step of `type`: all of it for a read (2),
// the bytes after the factory ones otherwise. 1 or -1.
int ReadSecureSilicon(FlashPort& port, const SecureSilicon& region, int type);
// The region from the buffer, the factory bytes sent as erased. 1, -1 or 3.
int ProgramSecureSilicon(FlashPort& port, const SecureSilicon& region);

}  // namespace fennick
