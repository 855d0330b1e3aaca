// The hardware-vector routines of the Dunmere (model 1) on the parallel port:
// registers, timer waits, switch latches, the two calibrated supply DACs,
// the identity EEPROM, the logic download and the reset.
#pragma once

namespace fennick {

// Puts the routines into the binding of model 1.
void RegisterDunmereRoutines();

// Whether a supply switch of the kind reaches the socket pin on this
// programmer (its switch lists).
enum class DnSwitch { Vpp, Vcc, Gnd };
bool DnSwitchReaches(DnSwitch kind, int pin);

// Loads image n without the choice rules (the hardware test uses it).
int DownLogicNoDn(int n);

}  // namespace fennick
