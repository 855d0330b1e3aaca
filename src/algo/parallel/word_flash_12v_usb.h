// Word-wide first-generation 12 V flash in the 44-pin package on the USB
// models, driven pin by pin: 40h and the word, then C0h to end the pulse and
// read it back; erased by programming every word to 0, then erase pulses
// (20h, 20h) each followed by the erase verify (A0h) of the address.
#pragma once

namespace fennick {

// Adds the algorithm record.
void RegisterWordFlash12vUsb();

// The record's operations.
int Id521();
int Rd521(int type);
int Pgm521();
int Era521();

}  // namespace fennick
