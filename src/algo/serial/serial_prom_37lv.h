// One-time-programmable serial configuration PROMs of the 37LV kind on the
// USB models (algorithm 34): read bit-serially on a clock, programmed a
// 32-bit word at a time with a VPP pulse, with a reset-polarity word after
// the array.
#pragma once

namespace fennick {

inline constexpr int kAlgoSerialProm37Lv = 34;

void RegisterSerialProm37Lv();

int Id37LVxxY2();
int Rd37LVxxY2(int type);
int Pgm37LVxxY2();

}  // namespace fennick
