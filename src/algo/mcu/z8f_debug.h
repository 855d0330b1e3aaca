// Zilog Z8F flash microcontrollers (the small Z8F02xx/04xx/08xx kind) through
// their on-chip debugger's single-wire serial line: debug entry in reset,
// the flash controller set up by register writes, then one debugger command
// a byte of program memory. Bytes 0 and 1 are the flash option bytes.
#pragma once

namespace fennick {

inline constexpr int kAlgoZ8fDebug = 469;

void RegisterZ8fDebug();

}  // namespace fennick
