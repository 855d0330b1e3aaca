// The PA7024, PA7128 and PA7140 programmable arrays: electrically erasable
// parts programmed one 8-bit cell at a time, every written cell read back at
// once, cells whose fuses are all 1 (the erased state) skipped.
#pragma once

#include <span>

#include "algo/pld/ee_cell_bus.h"

namespace fennick {

int RdPgmPA7024(int type);
int RdPgmPA7128(int type);
int RdPgmPA7140(int type);
int EraPA7024();
int EraPA7128();
int EraPA7140();
int SecPA7024();
int SecPA7128();
int SecPA7140();

// The cell geometry of record 204, 205 or 206 (empty for another), in walk order.
std::span<const EeSection> PaSections(int algo);

void RegisterPaArrays();

}  // namespace fennick
