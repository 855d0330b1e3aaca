// Flash 8051 microcontrollers of the W78E052 kind in their parallel mode
// (algorithm 517, USB models): the mode is entered by holding control pins
// through a reset pulse, a mode code on P3.0..P3.3 picks what the program and
// read strobes do, and the option byte lies at FFFFh.
#pragma once

namespace fennick {

inline constexpr int kAlgoW78E052 = 517;

int RdId_517();
int Rd_517(int type);
int Pgm_517();
int Era_517();
int Sec_517();

void RegisterW78E052();

}  // namespace fennick
