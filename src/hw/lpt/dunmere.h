// The hardware-vector routines of the Dunmere (model 1) on the parallel port:
// registers, timer waits, switch latches, the two calibrated supply DACs,
// the identity EEPROM, the logic download and the reset.
#pragma once

namespace fennick {

// Puts the routines into the binding of model 1.
void RegisterDunmereRoutines();

// Loads image n without the choice rules (the hardware test uses it).
int DownLogicNoDn(int n);

}  // namespace fennick
