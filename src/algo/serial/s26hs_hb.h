// S26HS/S26HL flash in HyperBus mode (algorithm 543): a 16-bit word bus with
// JEDEC unlock cycles, buffer programming, sector erase only where a sector
// is not already erased, the 512-word secure silicon region kept after the
// array, and the non-volatile configuration, EnduraFlex, power-on-reset,
// AutoBoot, protection and password registers.
#pragma once

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoS26HSHb = 543;

void RegDevS26HS_HB(cSelDevSetup& setup);
void Init_S26HS_HBY2_543(int action);
AlgoRecord S26HSHbRecord();

}  // namespace fennick
