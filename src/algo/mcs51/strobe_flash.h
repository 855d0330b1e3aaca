// Flash 8051 parts in 40-pin and 44-pin packages that need neither a
// signature read nor a ready poll: each byte is written by a timed strobe,
// the chip is erased by fixed pulses and protected by one timed pulse. Two
// kinds share the pins and supplies and differ in how the P3 lines are used:
// a three-line mode code with P3.5 as the write strobe, or P3.3/P3.0/P3.4
// qualifying ALE/PROG pulses with P3.5 held low for the whole operation.
#pragma once

namespace fennick {

inline constexpr int kAlgoFlashModeStrobe = 337;
inline constexpr int kAlgoFlashAleStrobe = 398;

void RegisterStrobeFlash();

}  // namespace fennick
