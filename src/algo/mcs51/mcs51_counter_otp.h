// Small 8051 parts of the 20-pin 2051 pinout programmed through the
// programmer's register logic: the chip has no address lines in its
// programming mode and steps an address counter of its own after each byte,
// so a run sends no address at all. Code memory, an encryption table and two
// lock bits; the programming voltage on RST/VPP.
#pragma once

namespace fennick {

inline constexpr int kAlgoMcs51Counter = 173;

void RegisterMcs51CounterOtp();

}  // namespace fennick
