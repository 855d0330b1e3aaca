// PIC17C4x OTP and EPROM parts (40 and 44 pins) over their 16-bit parallel
// programming bus (algorithm 113).
#pragma once

#include <cstdint>

namespace fennick {

void RegisterPic17C4x();

// The configuration word from its sixteen locations FE00h-FE0Fh into the
// buffer (byte 1FC00h).
void RdConfigPIC17_113();
// Security: programs the configuration locations the word asks for, reads
// them back and compares. 1 or -1.
int PgmConfigPIC17_113();

// Which of the sixteen configuration locations Security programs (bit k
// set: location FE00h + k is pulsed), and the bits it then compares.
std::uint16_t Pic17LocationsToProgram(std::uint16_t cfg, int subAlgo);
std::uint16_t Pic17CompareMask(int subAlgo);
// The word that the sixteen location reads give (the low bytes of the
// first and the ninth).
std::uint16_t Pic17CfgWordOf(std::uint32_t first, std::uint32_t ninth);

}  // namespace fennick
