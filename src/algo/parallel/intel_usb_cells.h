// Pieces that the Intel-command flash families of the USB models share: the
// high address register with every bit at and above the part's size set, and
// the 40h program cycle of one byte or word through the logic's registers.
#pragma once

#include <cstdint>

namespace fennick {

// Register 10 from the address OR'd with every bit at and above CurDev.Size.
void IntelUsbHighAddress(std::uint32_t addr);

// The cell of OpState.CurAddr with OpState.pgm_d: skipped when blank (FFh,
// or FFFFh on a word-wide part); else registers 8, 9 and 10, 40h, the high
// byte of a word, the low byte, and the programmer's 200 us wait. 1.
int IntelUsbProgramCell();

}  // namespace fennick
