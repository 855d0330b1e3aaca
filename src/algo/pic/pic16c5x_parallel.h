// PIC16C5x OTP and EPROM parts (18 and 28 pins) in their parallel
// program/verify mode (algorithm 110): twelve port lines carry a whole word,
// OSC1 steps the address and T0CKI is the program strobe.
#pragma once

#include <cstdint>

namespace fennick {

void RegisterPic16C5x();

// The configuration word and the ID nibbles read from the chip into the
// working values and the buffer.
void RdConfigPIC16C5x();
// Security: the configuration word, then the four ID nibbles. 1 or -1.
int SecPIC16C5x();

// The word Security programs and the bits it compares, from the working
// configuration word: an "OTP" part gets its oscillator bits set and is
// compared on all 12 bits; with an even SubAlgo or bit 3 set the code
// protection bits 11:4 are left unprogrammed.
struct Sec16C5xWord {
    std::uint16_t word, filter;
};
Sec16C5xWord Sec16C5xWordOf(std::uint32_t cfgWord, int subAlgo, bool otpName);

}  // namespace fennick
