// Byte-wide nonvolatile SRAM whose SRAM is copied into its nonvolatile cells
// by a software STORE sequence and back by a software RECALL sequence, on the
// pin-map bus of the USB programmers. Read and Program only: a read recalls
// the nonvolatile contents first; a program writes the SRAM and stores it.
#pragma once

namespace fennick {

class cSelDevSetup;

int RdNvSram_593(int type);
int PgmNvSram_593();

void RegDevNvSram593(cSelDevSetup& setup);

void RegisterNvSramStore();

}  // namespace fennick
