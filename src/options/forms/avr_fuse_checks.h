// The two small option dialogs of the early AVR parts: one fuse byte as
// check boxes and the lock level as a radio group. "Option" of the AT90S
// parts (AT90S1200/2313, AT90S2323/2343, AT90S2333/4433, ATtiny28) and of
// the ATtiny11/12/15/22 parts, the latter with the calibration-byte option.
// Neither touches the chip: Program and Security use what they store.
#pragma once

#include "options/forms/option_form.h"

namespace fennick {

// The descriptions the dialogs are made from, for the current device.
OptionFormDesc DescribeOptAt90Sxx();
OptionFormDesc DescribeOptTiny1x();

// The security index the ATtiny1x dialog opens with: for the ATtiny10/11 and
// ATtiny12 groups derived from the lock bits the last read found (6 none, 4
// lock bit 1, 0 both; 2 keeps the stored index), for the others the stored
// index.
int Tiny1xSecurityIndexShown();

void RegisterAvrFuseCheckOptions();

}  // namespace fennick
