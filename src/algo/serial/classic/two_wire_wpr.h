// Two-wire EEPROMs whose highest byte is a write-protect register (classic
// algorithms 14 and 16), driven at pin level on every model.
#pragma once

namespace fennick {

inline constexpr int kAlgoWpr14 = 14;
inline constexpr int kAlgoWpr16 = 16;

void RegisterTwoWireWpr();

int Rd24xxx_14(int type);
int Pgm24xxx_14();
int RdProtReg24xxx_14();
int PgmProtReg24xxx_14();
int Rd24xxx_16(int type);
int Pgm24xxx_16();
int RdProtReg24xxx_16();
int Opt24xxxPgmStatus();

}  // namespace fennick
