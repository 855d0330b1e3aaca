// Two-wire FPGA configuration EEPROMs through the two-wire engine of the
// parallel-port programmers' logic: one die answering 0xAE (algorithm 31),
// two dies answering 0xA6 and 0xAE (355), and the flash-based parts with a
// command byte and a bulk erase (397). The RESET/OE polarity and the
// internal oscillator are option fuses.
#pragma once

namespace fennick {

inline constexpr int kAlgoTwoWireConfig = 31, kAlgoTwoWireConfigDual = 355, kAlgoTwoWireConfigFlash = 397;

void RegisterTwoWireConfigProm();

int IdAt17Cxxx_31();
int RdAt17Cxxx_31(int type);
int PgmAt17Cxxx_31();
int SecAt17Cxxx_31();
int IdAt17Cxxx_355();
int RdAt17Cxxx_355(int type);
int PgmAt17Cxxx_355();
int SecAt17Cxxx_355();
int Id2Wire_397();
int Rd2Wire_397(int type);
int Pgm2Wire_397();
int Era2Wire_397();
// The option form's routines: the polarity read (1 active high, 0 active
// low, -1 failed; also stored in the settings) and the option-fuse write.
int RdPolarity_31();
int RdPolarity_355();

}  // namespace fennick
