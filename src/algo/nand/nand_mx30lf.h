// Large-page parallel NAND of the MX30LF kind on the USB programmers: its
// record, devices, option initialiser and bad-block list.
#pragma once

namespace fennick {

// Operation areas and, with action 1, the option defaults of the current device.
void Init_Nand389(int action);
// Scans the chip in the socket and lists its bad blocks in the main log.
int ShowBadBlocksNand389();
void RegisterNandMx30lf();

}  // namespace fennick
