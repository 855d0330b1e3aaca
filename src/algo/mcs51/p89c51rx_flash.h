// Flash 8051 microcontrollers of the 89C51Rx kind in their parallel mode:
// 16-bit address on ports 1, 2 and 3, a four-line mode code, CE, OE and PROG
// strobes, three lock bits, the option bytes (status byte, boot vector, a
// 6/12-clock bit), an optional 4 KB extra region, and an erase that zeroes
// the array before erasing it with blank-check retries. Two generations of
// parts, chosen by the second sub-algorithm, differ in mode codes, addresses
// and timings.
#pragma once

namespace fennick {

inline constexpr int kAlgo89C51Rx = 192;

void Register89C51RxFlash();

}  // namespace fennick
