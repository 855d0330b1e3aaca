// Two-wire serial EEPROMs of the 24Cxx kind on the USB programmers, clock and
// data driven a level at a time through the command queue. Record 11 runs on
// the fixed link pins; record 594 takes its pins from the package. The device
// type (SubAlgo 0-4) says how the memory address is sent; the chip's
// acknowledges are clocked but not read, and a write ends with a fixed wait.
#pragma once

namespace fennick {

class cSelDevSetup;

int RdI2cBit_11(int type);
int PgmI2cBit_11();
int RdI2cBit_594(int type);
int PgmI2cBit_594();

void RegDev24LC04(cSelDevSetup& setup);

void RegisterI2cBitUsb();

}  // namespace fennick
