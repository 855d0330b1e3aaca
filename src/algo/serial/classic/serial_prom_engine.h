// One-time-programmable serial configuration PROMs through the serial-PROM
// engine of the parallel-port programmers' logic: an address counter stepped
// by clocks, data shifted in and out by the engine, programming pulses of
// the programming supply. Algorithm 30 programs blocks of pg.Page bytes
// (with verify and over-program pulses where the part asks for them) and
// knows the express-mode and busy pull-down bits; algorithm 34 programs
// 32-bit words with one pulse each. Both check the signature before every
// operation and write the reset-polarity bit at the end of Program.
#pragma once

namespace fennick {

inline constexpr int kAlgoSerialPromBlocks = 30, kAlgoSerialPromWords = 34;

void RegisterSerialPromEngine();

int RdXc17xxx_30(int type);
int PgmXc17xxx_30();
int RdXc17xxx_34(int type);
int PgmXc17xxx_34();

}  // namespace fennick
