// Flash 8051 microcontrollers of the AT89C5x kind programmed in their
// parallel mode with a 12 V programming voltage on EA/VPP (algorithm 178):
// a four-line mode code plus P2.7, byte writes finished by the ready line
// P3.0, a chip erase by long PROG pulses at 6.5 V VCC and three lock bits by
// the protect choice.
#pragma once

namespace fennick {

inline constexpr int kAlgoAt89c5x12V = 178;

void RegisterAt89c5x12V();

}  // namespace fennick
