// Three-wire (Microwire) serial EEPROMs at pin level: 16-bit organisation
// (classic algorithm 10), 8-bit organisation (18) and the 16-bit parts with a
// protect register (394).
#pragma once

#include "engine/bus/clocked_shift.h"

namespace fennick {

inline constexpr int kAlgoMw16 = 10;
inline constexpr int kAlgoMw8 = 18;
inline constexpr int kAlgoMwProtect = 394;

void RegisterMicrowire();

int Rd93Cxx_10(int type);
int Pgm93Cxx_10();
int Rd93Cxx_18(int type);
int Pgm93Cxx_18();
int Rd93Sxx_394(int type);
int Pgm93Sxx_394();

// The ready wait of the three-wire parts after a write: one clock, CS high,
// then the busy signal until it reads 1 (parallel models up to 1000 polls of
// a clock and pollDelay units; USB models one queued wait of waitUs, then one
// reading of the signal). 1, or -1 when the part stayed busy.
int ThreeWireReadyWait(const ShiftLines& lines, int cs, int csActive, int signal, std::uint32_t pollDelay,
                       std::uint32_t waitUs);

}  // namespace fennick
