#include "algo/serial/spi_modes.h"

#include "algo/serial/serial_flash.h"
#include "core/log.h"

namespace fennick {

SpiLines LinesOfModeCode(int code, SpiLines keep) {
    switch (code) {
        case 0:
            return keep;
        case 2:
            return SpiLines::DualOut;
        case 3:
            return SpiLines::DualIo;
        case 4:
            return SpiLines::QuadOut;
        case 5:
            return SpiLines::QuadIo;
        case 6:
            return SpiLines::Qpi;
        default:
            return SpiLines::Single;
    }
}

BusModes DecodeModeByte(std::uint8_t mode) {
    BusModes m;
    m.read = LinesOfModeCode((mode >> 1) & 7);
    m.write = LinesOfModeCode((mode >> 5) & 7);
    m.readDivider = mode & 1;
    m.writeDivider = (mode >> 4) & 1;
    DbgPrintf("*iModeRd:0x%x, iModeWr:0x%x, iDivClkRd:%d, iDivClkWr:%d", static_cast<int>(m.read),
              static_cast<int>(m.write), m.readDivider, m.writeDivider);
    return m;
}

std::uint8_t ReadCmdOf(SpiLines lines, bool fourByte) {
    switch (lines) {
        case SpiLines::DualOut:
            return fourByte ? 0x3C : 0x3B;
        case SpiLines::DualIo:
            return fourByte ? 0xBC : 0xBB;
        case SpiLines::QuadOut:
            return fourByte ? 0x6C : 0x6B;
        case SpiLines::QuadIo:
        case SpiLines::Qpi:
            return fourByte ? 0xEC : 0xEB;
        default:
            return fourByte ? kSpiRead4B : kSpiRead;
    }
}

// Eight dummy clocks for the output modes, four (dual) and six (quad, with
// the mode bits) for the I/O modes and QPI.
int ReadDummyOf(SpiLines lines) {
    switch (lines) {
        case SpiLines::DualOut:
            return 2;
        case SpiLines::QuadOut:
            return 4;
        case SpiLines::DualIo:
            return 1;
        case SpiLines::QuadIo:
        case SpiLines::Qpi:
            return 3;
        default:
            return 0;
    }
}

std::uint8_t ProgramCmdOf(SpiLines lines, bool fourByte) {
    if (lines == SpiLines::QuadOut) return fourByte ? 0x34 : 0x32;
    return fourByte ? kSpiPageProgram4B : kSpiPageProgram;
}

}  // namespace fennick
