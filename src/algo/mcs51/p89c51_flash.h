// Flash 8051 microcontrollers of the 89C51 kind in their parallel mode: a
// 14-bit address on ports 1 and 2, four mode lines (P2.6, P2.7, P3.6, P3.7),
// one PROG pulse a byte with a batch verify a page, the encryption table,
// three lock bits, and an erase that first programs every cell to 0.
#pragma once

namespace fennick {

inline constexpr int kAlgo89C51 = 196;

void Register89C51Flash();

}  // namespace fennick
