// The pin routines the ATF-type PLD records share in edit mode: a bit
// shifted into the row register, the strobe that loads a row and the
// program pulse, each edge framed by hardware delay units.
#pragma once

#include <cstdint>

namespace fennick {

// Data in = bit, D 3, clock high, D 3, clock low, D 3, data in low, D 3.
void AtfShiftBit(int dataIn, int clock, int bit);
// D 2, strobe low, D 2, strobe high, then D 1 when trailing.
void AtfStrobe(int strobe, bool trailing);
// P/V high, D 5, strobe low for width (milliseconds or microseconds),
// strobe high, D 5, P/V low, D 5.
enum class PulseUnit { Ms, Us };
void AtfProgramPulse(int progVerify, int strobe, std::uint32_t width, PulseUnit unit);

}  // namespace fennick
