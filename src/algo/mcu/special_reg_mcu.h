// A parallel-mode microcontroller with a special register (algorithm 127):
// 16 address lines, 8 data lines, three mode pins that choose the access, the
// programmer's clock on one pin and a programming pulse during which the
// programming level is raised. Bit 0 of the special register at 0C6h is the
// security bit: a secured part is refused by every operation but erase,
// which clears the register and then writes FFh into every byte.
#pragma once

namespace fennick {

inline constexpr int kAlgoSpecialRegMcu = 127;

int Rd_127(int type);
int Pgm_127();
int Era_127();
int Sec_127();

void RegisterSpecialRegMcu();

}  // namespace fennick
