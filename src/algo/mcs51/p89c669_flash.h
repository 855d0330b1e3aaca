// The P89C669 (96 KB flash 8051 in PLCC44) in its parallel mode: seventeen
// address lines, the mode on P3.0, P3.1, P3.7 and P2.6, CE, OE and PROG,
// 12 V on EA/VPP and an entry pattern clocked by PSEN. Besides the code the
// part has special cells (status byte, I2C slave address, boot vectors, a
// configuration bit, security status, identification) and an 8 KB special
// area that the buffer holds at 18000h..19FFFh.
#pragma once

namespace fennick {

inline constexpr int kAlgoP89c669 = 377;

void RegisterP89c669Flash();

}  // namespace fennick
