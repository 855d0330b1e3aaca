// Small serial memories of 16-bit words driven through two socket pins, a
// clock and a bidirectional data line (catalogue algorithm 413): the words
// are written least significant bit first, each one confirmed by the part
// on the data line, then read back for a verify. Program is the only
// operation; the queued USB models run the same routines.
#pragma once

namespace fennick {

void RegisterTwoWireWordSerial();

// The record's routines (t: 1 program).
int SetupSer413(int t);
void PowerDownSer413();
int PgmSer413();
int WriteWordSer413(unsigned w, bool last);
void ReadWordSer413();

}  // namespace fennick
