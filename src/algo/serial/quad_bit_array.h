// The main array of the S25FL families in single or quad-output transfers:
// for the quad ones the quad bit of the configuration register is set first
// (written with the status register, 0x01) when it is clear, and the
// register is put back as it was read afterwards, whatever the array step
// gave.
#pragma once

#include <cstdint>
#include <functional>

#include "algo/serial/flash_port.h"

namespace fennick {

struct QuadBitArray {
    bool quad = false;
    std::uint8_t status = 0, config = 0;  // as read by the set-up
    std::uint8_t quadBit = 0x02;
    std::uint32_t registerTime = 2000;
    const char* setText = "Program CR QUID bit";
    const char* restoreText = "Restore CR QUID bit";
    std::uint32_t programTime = 0;
    std::uint32_t pageSize = 256;
    int readDivider = 0;  // of the quad reads
    int addrBytes = 3;    // 4: the 4-byte-address commands (0x13, 0x12, 0x6C, 0x34)
    // Before each block or page (a bank register); may be empty.
    std::function<int(std::uint32_t address)> beforeAccess;
    std::uint32_t blockLimit = 0;
};

// ChipStart..last through the data step. 1, -1 or 3.
int ReadQuadBitArray(FlashPort& port, const QuadBitArray& a, int type, std::uint32_t last);
// ChipStart..last from the buffer. 1, -1 or 3.
int ProgramQuadBitArray(FlashPort& port, const QuadBitArray& a, std::uint32_t last);

}  // namespace fennick
