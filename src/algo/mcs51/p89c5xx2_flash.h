// P89C5xX2-type flash 8051 in their parallel mode: sixteen address lines, the
// mode on P3.0, P3.1, P3.7 and P2.6, CE on P3.3 and OE on P2.7, PROG pulses
// on ALE with 12 V on EA/VPP; three lock bits and, on the parts that have
// one, the 6-clock bit. The erase zero-fills the array, pulses until the
// erase status reads done, then pulses and blank-checks until the array is
// blank.
#pragma once

namespace fennick {

inline constexpr int kAlgoP89c5xX2 = 340;

void RegisterP89c5xX2Flash();

}  // namespace fennick
