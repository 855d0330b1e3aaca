// P89LPC9xx flash 8051 parts: the programming registers of the chip reached
// over a register bus (eight data lines, two register selects, clock, write
// enable, reset) or over the two-wire in-circuit interface (clock, one data
// line, reset). The code flash never reads back: read, verify and blank
// check compare 32-bit signatures that the chip computes over a sector or
// the whole flash with the same signature computed over the buffer. The
// configuration bytes (UCFG1, UCFG2, boot vector, boot status, one security
// byte a sector) come from the settings at Security and from the chip at
// ReadId and Read.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoP89LPC9xx = 346;     // register bus
inline constexpr int kAlgoP89LPC9xxIcp = 329;  // in-circuit two-wire interface

void RegisterP89LPC9xx();

// The signature of the buffer bytes first..last at their device addresses:
// a 32-bit shift register, the byte's bits fed in at positions 0, 3, 5, 8,
// 10, 13, 16 and 18, feedback 400007h from bit 31. All 00h bytes give 0.
std::uint32_t CrcLpc9(std::uint32_t first, std::uint32_t last);

// 1 when the whole device is chosen or the sector of the address is in the
// mask, else -1; each with its own interface's sector count.
int SectorSelLpc9(std::uint32_t address);
int SectorSelLpc9Icp(std::uint32_t address);

}  // namespace fennick
