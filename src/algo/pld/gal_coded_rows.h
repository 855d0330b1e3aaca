// GAL-type parts whose electronic signature states how they are programmed
// (the 16VP8 and 20VP8 kinds): the row address on six parallel pins, 90-bit
// architecture rows, and the voltages and pulse widths taken from the
// signature at every power-up (algorithms 357 and 358).
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoGalCoded20 = 357, kAlgoGalCoded24 = 358;

// The fuse of bit j of walk row `row` of the record (JEDEC numbering), -1
// past the row; rows 0 .. RowCountGal(algo) - 1.
int RowCountGal(int algo);
int RowBitsGal(int algo, int row);
int RowFuseGal(int algo, int row, int bit);
// Fuses of the record's map.
std::uint32_t FuseCountGal(int algo);

int RdGal_357(int type);
int PgmGal_357();
int EraGal_357();
int SecGal_357();
int RdGal_358(int type);
int PgmGal_358();
int EraGal_358();
int SecGal_358();

void RegisterGalCodedRows();

}  // namespace fennick
