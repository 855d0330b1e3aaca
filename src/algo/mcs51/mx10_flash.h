// MX10-type flash 8051 microcontrollers in parallel mode (algorithm 199):
// chip enable and output enable lines, a three-line mode code, the
// programming voltage on EA/VPP, three lock bits the chip reports, and an
// electrical erase that pre-programs every byte, sets and then erases the
// lock bits, and alternates erase pulses with erase-verify blank checks.
#pragma once

namespace fennick {

inline constexpr int kAlgoMx10 = 199;

void RegisterMx10Flash();

}  // namespace fennick
