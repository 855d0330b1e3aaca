// MX25UM, MX25LM, MX25UW and MX66LM octal serial flash (algorithm 563): every
// operation finds the interface the part powered up in and brings it to SPI;
// the registers are handled in SPI, the main array in the entry's mode (SPI,
// Octa I/O STR or Octa I/O DTR), entered just before the array and left after.
#pragma once

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoMx25Octal = 563;

void RegDevSMX25UM(cSelDevSetup& setup);
void Init_SMX25UMY2_563(int action);
AlgoRecord Mx25OctalRecord();

}  // namespace fennick
