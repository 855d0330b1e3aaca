// Serial NAND of 1024 blocks of 64 pages in 8-pin packages, driven one clock
// at a time through programmer registers 1 (a data bit a write) and 3 (chip
// select): read, program and erase with bad blocks skipped, replaced from a
// reservoir or read as they are, and the routines of its option dialog.
#pragma once

namespace fennick {

// Block range and reservoir of the current row into the settings (the
// dialog shows them), and back from the settings after its OK.
void LoadOptSpiNand_497();
void StoreOptSpiNand_497();
// Scans the chip and lists its bad blocks in the main log; the scan's result.
int ShowBadBlocksSpiNand_497();
// Module state back to its start-up values (tests).
void ResetSpiNand497();
void RegisterSpiNandBitBang();

}  // namespace fennick
