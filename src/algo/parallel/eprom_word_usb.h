// 16-bit UV EPROMs of the M27C322 kind on the USB models, pin by pin.
#pragma once

namespace fennick {

// Adds the algorithm record.
void RegisterEpromWordUsb();

// The record's operations.
int Id430();
int Rd430(int type);
int Pgm430();

}  // namespace fennick
