// S28HS/S28HL octal serial flash (algorithm 544): the interface the chip
// powered up in (Octa I/O DDR, Octa I/O STR or SPI) is found first and left
// for SPI; the status, configuration, protection, password, AutoBoot and
// EnduraFlex registers are reached by address through read and write any
// register; the main array moves in SPI or, for the octal rows, in Octa I/O
// STR or DDR; per-sector persistent protection follows the chip's sector
// layout, and the 1,024-byte secure silicon region is kept in the buffer
// after the main array.
#pragma once

#include <cstdint>

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoS28HS = 544;

void RegDevS28HSxxx(cSelDevSetup& setup);
void Init_S28HSxxxY2_544(int action);
AlgoRecord S28HSRecord();

// Sectors of the protection walk of the current part under the sector layout
// that these CFR1N and CFR3N values select.
int S28HSProtectionSectors(std::uint8_t cfr1, std::uint8_t cfr3);

}  // namespace fennick
