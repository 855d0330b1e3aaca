// One-time-programmable serial configuration PROMs without a command
// interface on the USB models (algorithm 30): an address counter reset by
// RESET/OE and stepped by clocks, data least significant bit first on one
// pin, programming pulses on two supply channels, and user bits (reset
// polarity; express mode and busy pull-down on the flagged parts) read on
// CEO at fixed clock counts.
#pragma once

namespace fennick {

inline constexpr int kAlgoSerialConfigProm = 30;

void RegisterSerialConfigProm();

int IdSPromY2_30();
int RdSPromY2_30(int type);
int PgmSPromY2_30();

}  // namespace fennick
