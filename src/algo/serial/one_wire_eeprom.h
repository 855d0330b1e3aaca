// 1-Wire EEPROMs of the scratchpad kind (DS2431, DS28E07, DS28EC20, DS2433,
// DS24B33; algorithm 583): the data rows, the protection and lock bytes
// above them, and the 64-bit ROM identifier.
#pragma once

#include <cstdint>

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoOneWireEeprom = 583;

void RegisterOneWireEeprom();
void RegDevDS2431(cSelDevSetup& setup);
// Area names and the place of the ROM identifier in the buffer; action 1
// also selects the one area.
void Init_DS2431Y2_583(int action);
// Where the ROM identifier of the current device is kept in the buffer.
std::uint32_t OneWireRomIdAddr();

int IdDS2431_583();
int RdDS2431_583(int type);
int PgmDS2431_583();

}  // namespace fennick
