// Electrically erasable 28-pin EPROMs of the W27C512 kind on the USB models 4
// to 7: signature read with 12 V on A9, block reads, one program pulse a byte
// (the operation's verify checks it) and one 100 ms erase pulse with 12 V on
// A9 and on OE#/VPP.
#pragma once

namespace fennick {

inline constexpr int kAlgoErasableEprom = 76;

// Adds the algorithm record.
void RegisterEpromErasableUsb();

// The record's operations.
int Id76();
int Rd76(int type);
int Pgm76();
int Era76();

}  // namespace fennick
