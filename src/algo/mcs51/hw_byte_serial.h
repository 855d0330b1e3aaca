// Small 8051 parts programmed through a clocked serial interface with a
// hardware byte of lock and configuration bits: the AT89C51CC02 kind (code
// flash, two further areas at 4000h and 4800h, an extra row of configuration
// bytes) and the one-time-programmable 87C5103 (code and a security bit).
#pragma once

namespace fennick {

inline constexpr int kAlgoCc02Serial = 356, kAlgo87C5103Serial = 347;

void RegisterHwByteSerial();

}  // namespace fennick
