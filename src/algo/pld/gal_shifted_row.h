// GAL-type parts whose row address is shifted into the serial register
// behind the row's data: the 22V10, 18V10, 20RA10, 20XV10 and 26CV12. The
// output-macrocell fuses sit in a short register of their own, reached while
// the architecture-mode pin is high. Each operation reads the signature row
// first and takes the programming voltage and pulse from the codes it finds.
#pragma once

#include <cstdint>

namespace fennick {

// The entries of each record; algo is the record number.
int RdGalShifted(int algo, int type);
int PgmGalShifted(int algo);
int EraGalShifted(int algo);
int SecGalShifted(int algo);

// A record's fuse map as its registers carry it: `rows` array rows and the
// user-signature row after them (walk row `rows`), `bits` bits a row, and
// `archBits` bits in the architecture register; rows 0 for another record.
struct GalShiftedShape {
    int rows = 0, bits = 0, archBits = 0;
};
GalShiftedShape GalShiftedMap(int algo);
// The JEDEC fuse of bit j of walk row `row`, and of bit j of the
// architecture register.
std::uint32_t GalShiftedRowFuse(int algo, int row, int j);
std::uint32_t GalShiftedArchFuse(int algo, int j);

void RegisterGalShiftedRow();

}  // namespace fennick
