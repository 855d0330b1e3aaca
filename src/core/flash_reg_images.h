// Program-wide register images of the 25-series option form for the parts
// with a 16-bit configuration register: the status register in the low byte
// of the first, the whole configuration register in the second. A status read
// fills them, the program routine writes them and reads them back.
#pragma once

#include <cstdint>

namespace fennick {

extern std::uint16_t StatusRegImage;
extern std::uint16_t ConfigRegImage;

// The data-protect values of the SPI EEPROMs with a watchdog: kept for the
// program run (0 at its start), never saved.
extern int Sfr57Level;     // block-protect level, status bits 3-2
extern int Sfr57Watchdog;  // watchdog choice, status bits 5-4
extern int Sfr57Wpen;      // status bit 7

}  // namespace fennick
