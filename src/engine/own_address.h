// Records whose buffer holds each cell at the position of its own chip
// address, whatever the buffer start and split (the 68HC loader families,
// whose files keep every byte at its address): the walk says so at each
// cell, and the failure report then names the cell by that position rather
// than by its distance from the buffer start.
#pragma once

#include <cstdint>

namespace fennick {

// The walk stands at the cell of chip address a, which the buffer holds at
// position a (the walk set buffer page 0): CurAddr and Cur both.
void AtOwnAddress(std::uint32_t a);

// Whether the step in progress placed its cells so; InitOpState clears it.
bool CellsAtOwnAddress();

}  // namespace fennick
