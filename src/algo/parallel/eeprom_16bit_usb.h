// The 16-bit page-write EEPROM with software data protection on the USB
// models, pin by pin.
#pragma once

namespace fennick {

// Adds the algorithm record.
void RegisterEeprom16BitUsb();

// The record's operations.
int Id2816bit();
int Rd2816bit(int type);
int Pgm2816bit();
int Era2816bit();

}  // namespace fennick
