// The 2 KB byte-write EEPROM of the 28C16 kind on the USB models, pin by pin,
// with its own device rows.
#pragma once

namespace fennick {

class cSelDevSetup;

// Adds the algorithm record and the device registration.
void RegisterEeprom28C16Usb();

// The record's operations.
int Rd573(int type);
int Pgm573();
void RegDev28C16(cSelDevSetup& setup);

}  // namespace fennick
