// Configuration devices of the new die on the USB programmers, driven pin by
// pin: 3-bit commands strobed on nCS, a serial chunk address, data in 32-bit
// chunks on DCLK, each chunk pulsed until the part reports it verified, and
// the four option bits of the last byte. The same entries serve the new-die
// branch of the die-detecting record on these models.
#pragma once

namespace fennick {

int RdVfyNewDieUsb(int type);
int PgmNewDieUsb();

void RegisterConfigDeviceNewUsb();

}  // namespace fennick
