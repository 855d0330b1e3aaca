// Firmware-hub and LPC flash on the USB models' logic image of the 4-bit
// bus (records 401 and 405): the image clocks out each nibble written to it
// and clocks in each nibble read, and the frame and write-control lines
// follow one of its registers; the reads are decoded after the queue has run.
#pragma once

namespace fennick {

// Adds both records to the USB models' table.
void RegisterFirmwareHubUsb();

int IdFwhUsb();
int RdFwhUsb(int type);
int PgmFwhUsb();
int EraFwhUsb();

}  // namespace fennick
