// Classic one-time-programmable and UV-erasable 8051 microcontrollers (the
// 87C5x kind) in their parallel programming mode: address on P1 and P2, data
// on P0, a five-line mode code on P2.6, P2.7, P3.3, P3.6 and P3.7, program
// pulses on ALE/PROG with the programming voltage on EA/VPP; code memory,
// three lock bits, the encryption table and the option register.
#pragma once

namespace fennick {

inline constexpr int kAlgoMcs51Classic = 100;

void RegisterMcs51Classic();

// The encryption dialog's option-register buttons: read (the signature
// bytes and the register into OptionRegValue, logged) and program.
int RdOptionReg();
int PgmOptionReg_100();

}  // namespace fennick
