// One-time-programmable 8051 microcontrollers in the classic parallel mode
// (address on P1 and P2, data on P0, a five-line mode code, PROG pulses with
// the programming voltage on EA/VPP) that check their lock bits before a
// program or read, read the lock programming back, and, for the parts with
// a 6-clock mode, program the clock-mode bit after the code.
#pragma once

namespace fennick {

inline constexpr int kAlgoMcs51LockCheck = 195;

void RegisterMcs51LockCheckEprom();

}  // namespace fennick
