// 28-pin EPROMs with a page register on the USB models, pin by pin.
#pragma once

namespace fennick {

// Adds both algorithm records (VPP held while programming, VPP pulsed).
void RegisterEpromPagedUsb();

// The records' operations.
int Id27Page();
int Rd27Page(int type);
int Pgm27Page();

}  // namespace fennick
