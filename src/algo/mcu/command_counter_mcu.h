// Two small parallel microcontroller algorithms of the parallel-port models:
// 351, an erasable part with a command interface on its data bus (low
// address latched from the bus, byte program 80h, two 64 KB banks by B0h and
// C0h, bank erase 20h 10h with a busy bit), and 392, a 128-byte one-time
// part whose address counter a pulse steps, entered by 100,010 clocks at
// 3.8 V with 11.0 V on its programming pin.
#pragma once

namespace fennick {

inline constexpr int kAlgoCommandWrite = 351;
inline constexpr int kAlgoCountedAddress = 392;

int Rd_351(int type);
int Pgm_351();
int Era_351();
int Sec_351();
int Rd_392(int type);
int Pgm_392();
int Sec_392();

void RegisterCommandCounterMcu();

}  // namespace fennick
