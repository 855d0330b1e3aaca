// The 12-bit-core PICs by serial programming: the PIC12C5xx OTP parts and
// their flash successors (algorithm 114, addresses from the PIC12C5xx row of
// SubAlgo, SubAlgo1 1 for flash) and the PIC16F5x flash parts (404, the
// configuration layout row of SubAlgo1). In programming mode the pointer of
// these chips starts at the configuration word; the first Increment Address
// moves it to word 0, and the ID words follow the last program word.
#pragma once

#include <cstdint>

namespace fennick {

void RegisterPicBaseline();

// Security of the PIC16F5x parts (the configuration word, then the IDs).
int Sec16F5x();

}  // namespace fennick
