// Microcontrollers of 256 program bytes whose address counter is stepped by
// clock pulses (algorithm 167): the host never drives an address. Every
// clock is counted and the count is logged at power-down, which makes a
// wrong clock count visible.
#pragma once

namespace fennick {

inline constexpr int kAlgoClockCounted = 167;

// Clocks given since the last entry.
int ClockCount_167();

int Rd_167(int type);
int Pgm_167();
int Sec_167();
int Opt_167();

void RegisterClockCountedMcu();

}  // namespace fennick
