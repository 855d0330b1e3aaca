// One-time-programmable and UV-erasable 8051 parts programmed with a
// programming voltage on their VPP pin, with an encryption table that
// scrambles reads and lock bits, no erase:
// - algorithm 129: a 24-pin part on socket pins 13 to 36, its address
//   multiplexed on one 8-bit port (the high byte latched by a pulse on pin
//   20), its lock status readable, two security levels;
// - algorithm 176: a 40-pin part in the standard placement whose code bytes
//   read back complemented (blank reads 00h), sixteen-byte pages.
#pragma once

namespace fennick {

inline constexpr int kAlgoEnc129 = 129, kAlgoEnc176 = 176;

void RegisterMcs51EncEprom();

}  // namespace fennick
