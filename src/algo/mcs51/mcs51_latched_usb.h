// Small 8051 EPROM parts of the latched-address kind (87C75x) on the USB
// programmers, driven pin by pin: the low address byte on P3 (port A), the
// high byte latched from P3 by a pulse on ASEL, the data on P1 (port B),
// program pulses on OE/PGM under a ramped programming voltage, and the
// programmer's clock on RST and XTAL1. The programming mode is shifted in by
// the loaded logic configuration (registers 9 to 11). A 16-byte encryption
// array and two security bits.
#pragma once

namespace fennick {

int Rd8051Usb_104(int type);
int Pgm8051Usb_104();
int Sec8051Usb_104();
int PgmEncUsb_104();

void RegisterMcs51LatchedUsb();

}  // namespace fennick
