// Bipolar fuse PROMs that read 1 when blank (93427, 93436, TBP28L22) on the
// USB models, pin by pin, with their own device rows.
#pragma once

namespace fennick {

class cSelDevSetup;

// Adds both algorithm records and their device registrations.
void RegisterFusePromUsb();

// The records' operations.
int Rd574(int type);
int Pgm574();
int Rd575(int type);
int Pgm575();
void RegDev93427(cSelDevSetup& setup);
void RegDevTBP28L22(cSelDevSetup& setup);

}  // namespace fennick
