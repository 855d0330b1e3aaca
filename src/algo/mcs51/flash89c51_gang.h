// Flash 8051 parts of the 89C51 kind on the eight-socket programmer: the
// mode set on P2.6, P3.6 and P3.7 with each chip's P2.7 (its read enable) on
// its socket-select line, one PROG pulse a byte with a read-back of every
// socket in use, three lock bits, and the chip erase after every cell has
// been programmed to 0.
#pragma once

namespace fennick {

inline constexpr int kAlgo89c51Gang = 196;

void Register89c51Gang();

}  // namespace fennick
