// Two-wire EEPROMs through the programmer's two-wire engine (classic
// algorithm 11, parallel-port models).
#pragma once

namespace fennick {

inline constexpr int kAlgoTwoWireEngine = 11;

void RegisterTwoWireEngine();

int Rd24Cxx_11(int type);
int Pgm24Cxx_11();

}  // namespace fennick
