// Byte-wide 27-series EPROMs: the records of the pulse-programmed family and
// its single-pulse twin on every programmer kind.
#pragma once

namespace fennick {

// Adds the family's algorithm records.
void RegisterEprom27xx0();

}  // namespace fennick
