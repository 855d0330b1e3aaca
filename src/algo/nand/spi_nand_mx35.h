// Serial (SPI) NAND of the MX35LF kind on the bus-engine programmers: single,
// dual and quad transfers through the multi-line transport, the feature
// registers (quad enable, block protection), bad blocks by the NAND
// management, and an optional Security ID (OTP) area.
#pragma once

#include <array>

namespace fennick {

// Page, spare, pages a block and blocks of a geometry row (the low byte of
// the device row's UES-length field); row 0 and rows past the table are all
// zero.
std::array<int, 4> Geom35xxRow(int row);
// Geometry, times and operation areas of the current device; action 1 also
// the option defaults, 2 loads the area mask, 3 stores it. The number of areas.
int Init_SMX35xxY2_565(int action);
void RegisterSpiNandMx35();

}  // namespace fennick
