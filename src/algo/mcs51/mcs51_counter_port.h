// The 20-pin 8051 parts with their own address counter (the 97C2051 kind) on
// the USB programmers: the port pins are driven directly, with a free-running
// clock on XTAL1, the mode code on P3.3-P3.5 and P3.7, the byte on P1, the
// counter stepped by one level change of P3.0 an address, and the programming
// voltage on RST/VPP. Each byte that is not blank gets 25 program pulses and
// one read-back compare; reads can undo the chip's encryption.
#pragma once

namespace fennick {

int Rd8051Port_173(int type);
int Pgm8051Port_173();
int Sec8051Port_173();

void RegisterMcs51CounterPort();

}  // namespace fennick
