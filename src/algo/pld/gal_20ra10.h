// The 20RA10 fuse map with a parallel row address and fixed programming
// values: no electronic signature is read.
#pragma once

#include <cstdint>

namespace fennick {

// The walk's rows: 40 array rows, the architecture row, the user row; the
// JEDEC fuse of bit j of a row, -1 past the map.
int RowCountGal_231();
int RowBitsGal_231(int row);
std::int64_t RowFuseGal_231(int row, int j);

void RegisterGal20RA10();

}  // namespace fennick
