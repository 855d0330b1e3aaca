// The bus modes of the multi-mode serial-flash families: the mode byte of a
// device row (read mode and clock divider in the low nibble, write mode and
// divider in the high one) and the read and program commands of each mode.
#pragma once

#include <cstdint>

#include "algo/serial/flash_port.h"

namespace fennick {

struct BusModes {
    SpiLines read = SpiLines::Single;
    SpiLines write = SpiLines::Single;
    int readDivider = 0;
    int writeDivider = 0;
};

// Mode codes 1 single, 2 dual output, 3 dual I/O, 4 quad output, 5 quad I/O,
// 6 QPI; 0 keeps `keep`'s mode.
SpiLines LinesOfModeCode(int code, SpiLines keep = SpiLines::Single);
// Bit 0 read divider, bits 1-3 read mode, bit 4 write divider, bits 5-7
// write mode. Logs the decoded modes.
BusModes DecodeModeByte(std::uint8_t mode);

// 0x03 / 0x3B / 0xBB / 0x6B / 0xEB (QPI too), and their 4-byte forms.
std::uint8_t ReadCmdOf(SpiLines lines, bool fourByte);
// Dummy bytes (at the data width) of the fast reads.
int ReadDummyOf(SpiLines lines);
// 0x02 (0x12), or 0x32 (0x34) in quad-output mode.
std::uint8_t ProgramCmdOf(SpiLines lines, bool fourByte);

}  // namespace fennick
