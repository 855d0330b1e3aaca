// The row-array PLDs (records 311 and 312): an 8-bit cell selected by a
// 4-bit row and a 6-bit column address, every read, write and erase a
// high-voltage pulse on one pin. Entries of the two packages, the cell
// geometry for the tests, and their registration.
#pragma once

#include <cstdint>

namespace fennick {

int RdPld_311(int type);
int RdPld_312(int type);
int PgmPld_311();
int PgmPld_312();
int EraPld_311();
int EraPld_312();
int SecPld_311();
int SecPld_312();

// The geometry as data. A cell of part `part` (0 main array, 1 per-term
// extra fuses, 2 row 11 cells, 3 signature cells) at loop row and column:
// its device address, and the fuse of each word bit (-1: none).
struct RowArrayCell {
    int row = 0, column = 0;
    std::int32_t fuse[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
RowArrayCell RowArrayCellOf(int algo, int subAlgo, int part, int row, int column);
// The loop bounds of a part (rows, columns; 0 rows: the part is not walked).
int RowArrayRows(int algo, int subAlgo, int part);
int RowArrayColumns(int algo, int subAlgo, int part);
// Fuses of the variant.
std::uint32_t RowArrayFuses(int algo, int subAlgo);

void RegisterRowArrayPld();

}  // namespace fennick
