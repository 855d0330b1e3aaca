// Byte-wide 24-pin EPROMs with twelve address lines on the USB models, pin by
// pin: the byte on the data lines, then a pulse of the programming supply,
// verified by a read with OE# low.
#pragma once

namespace fennick {

// Adds the algorithm record.
void RegisterEprom24PinUsb();

// The record's operations.
int Rd305(int type);
int Pgm305();

}  // namespace fennick
