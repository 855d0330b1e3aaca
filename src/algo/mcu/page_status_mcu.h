// Erasable microcontroller with a command interface on its data bus
// (algorithm 182): 128-byte pages written after the command byte 40h, chip
// erase by two 20h bytes, and a status byte whose bit 7 says ready and bit 6
// success.
#pragma once

namespace fennick {

inline constexpr int kAlgoPageStatus = 182;

int Rd_182(int type);
int Pgm_182();
int Era_182();

void RegisterPageStatusMcu();

}  // namespace fennick
