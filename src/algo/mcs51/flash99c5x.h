// 99C52- and 99C58-type flash 8051 microcontrollers in a single socket
// (algorithms 168 and 169): program passes repeated until a verify pass at
// a raised supply succeeds, an electrical erase of a pre-write of 00h, erase
// pulses and blank checks, and either a sector-security byte (99C52, and the
// 99C58 parts of sub-algorithm 1) or two lock bits with an encryption table
// (the 99C58 parts of sub-algorithm 0).
#pragma once

namespace fennick {

inline constexpr int kAlgo99C52 = 168, kAlgo99C58 = 169;

void Register99c5xFlash();

}  // namespace fennick
