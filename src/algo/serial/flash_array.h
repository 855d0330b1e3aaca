// The main array of a multi-mode serial flash read and programmed in the bus
// modes of its device row: single, dual, quad or QPI (entered by the part's
// command just before the array and left right after, also after a failure),
// with 4-byte addresses or the extended-address register of 3-byte parts
// above 16 MB (in QPI such parts take the 4-byte commands).
#pragma once

#include <cstdint>

#include "algo/serial/flash_port.h"
#include "algo/serial/serial_flash.h"

namespace fennick {

struct ArrayModes {
    SpiLines read = SpiLines::Single;
    SpiLines write = SpiLines::Single;
    int readDivider = 0;
    int writeDivider = 0;
    bool fourByte = false;  // the part takes only 4-byte addresses
    std::uint8_t qpiEnter = 0x35, qpiExit = 0xF5;
    // Read command and dummy bytes in QPI (3-byte and 4-byte forms).
    std::uint8_t qpiRead = 0xEB, qpiRead4 = 0xEC;
    int qpiDummy = 3;
    std::uint32_t programTime = 0;
};

// ChipStart..ChipEnd (within the device) through the data step of `type`.
int ReadArray(FlashPort& port, const ArrayModes& m, ExtAddrReg& bank, int type);
// ChipStart..ChipEnd from the buffer in pages of pg.Page.
int ProgramArray(FlashPort& port, const ArrayModes& m, ExtAddrReg& bank);
// Write enable, chip erase (0xC7) and the wait with progress. 1, -1 or 3.
int ChipErase(FlashPort& port, std::uint32_t time);

}  // namespace fennick
