// The AT89S8253 flash 8051 in its parallel mode: code flash, a 2 KB data
// EEPROM that the buffer holds right after the code, a fuse byte and three
// lock bits; a 5-bit operation code on P3.3..P3.7, a 1 us low pulse on
// ALE/PROG starts each write and RDY/BSY on P3.0 reports its end.
#pragma once

namespace fennick {

inline constexpr int kAlgoAt89s8253 = 390;

void RegisterAt89s8253Parallel();

}  // namespace fennick
