// Shadow copies of the programmers' latch registers, indexed by register
// number, shared by the model drivers and the parallel-port pin engine: a
// latch that is changed bit by bit is written whole from its shadow.
#pragma once

#include <array>
#include <cstdint>

namespace fennick {

extern std::array<std::uint8_t, 256> PinLatch;

}  // namespace fennick
