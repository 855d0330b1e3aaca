// GAL-type 28-pin parts whose electronic signature states how they are
// programmed and whose row address is shifted into the serial register
// behind the row data (the 26V12 kinds): 52 array rows, a user-signature
// row, an architecture row reached with its select pin high and, for one
// device code each, a row of used columns (algorithms 223 and 365).
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoGalCodedShifted5V = 223, kAlgoGalCodedShifted3V = 365;

// The fuse of bit j of walk row `row` (JEDEC numbering), -1 past the row;
// rows 0 .. RowCountGalShifted(algo) - 1, the last being the architecture row.
int RowCountGalShifted(int algo);
int RowBitsGalShifted(int algo, int row);
int RowFuseGalShifted(int algo, int row, int bit);
// The fuses the rows reach: the array, the architecture and the user signature.
std::uint32_t FuseCountGalShifted(int algo);

int RdGal_223(int type);
int PgmGal_223();
int EraGal_223();
int SecGal_223();
int RdGal_365(int type);
int PgmGal_365();
int EraGal_365();
int SecGal_365();

void RegisterGalCodedShifted();

}  // namespace fennick
