// Word-organised (16-bit) Microwire EEPROMs of the NM93Cxx kind on the USB
// programmers, bit-banged on chip select, clock, data in and data out; each
// word is written alone and waited for on the part's ready signal.
#pragma once

namespace fennick {

class cSelDevSetup;

int RdNM93C_591(int type);
int PgmNM93C_591();
int EraNM93C_591();
void RegDevNM93C06(cSelDevSetup& setup);

void RegisterNm93cMicrowire();

}  // namespace fennick
