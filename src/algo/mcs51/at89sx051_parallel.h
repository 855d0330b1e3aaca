// The 20-pin AT89Sx051 parts in their parallel mode: a 4-bit operation code
// on P3.3, P3.4, P3.5 and P3.7, data on P1, a page address loaded from P1
// by a clock pulse on XTAL1 and the address stepped inside the 32-byte page
// by further pulses, a low write pulse on P3.2, RDY/BSY on P3.1 and the
// programming voltage on RST. A configuration byte holds the lock and fuse
// bits; a 32-byte user row follows the code.
#pragma once

namespace fennick {

inline constexpr int kAlgoAt89sx051 = 417;

void RegisterAt89sx051Parallel();

}  // namespace fennick
