// The clock counter of the configuration-memory engines in the parallel-port
// programmers' logic: a number of clocks is written to the count register
// (at most 200 at a time) and the engine is busy until it has given them.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kEngClockCount = 8, kEngStatus = 9;
inline constexpr int kEngBusyBit = 0x02;

// Gives n clocks in writes of at most 200, waiting for the busy bit after
// each. 1, or -1 (logged) when the engine stays busy.
int EngineClocks(std::uint64_t n);
// Waits until the busy bit is clear: 1, or -1 (logged).
int EngineIdle();

}  // namespace fennick
