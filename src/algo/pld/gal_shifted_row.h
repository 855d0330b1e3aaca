// GAL-type parts whose row address is shifted into the serial register
// behind the row's data: the 22V10, 18V10, 20RA10, 20XV10 and 26CV12. The
// output-macrocell fuses sit in a short register of their own, reached while
// the architecture-mode pin is high. Each operation reads the signature row
// first and takes the programming voltage and pulse from the codes it finds.
#pragma once

namespace fennick {

// The entries of each record; algo is the record number.
int RdGalShifted(int algo, int type);
int PgmGalShifted(int algo);
int EraGalShifted(int algo);
int SecGalShifted(int algo);

void RegisterGalShiftedRow();

}  // namespace fennick
