// The shift-register array PLDs (record 212): a row register and a column
// register of 2-, 4- or 8-bit words reach the array; ten geometries by
// SubAlgo. The entries, the fuse layouts as data (also for the tests and for
// the JTAG versions of the family) and their registration.
#pragma once

#include <cstdint>

namespace fennick {

int RdShiftPld_212(int type);
int PgmShiftPld_212();
int EraShiftPld_212();
int SecShiftPld_212();

// The geometry of a SubAlgo; null outside the table.
struct ShiftArrayGeometry {
    int iMax, jMax, width;  // rows, columns (words a row), data lines
    int tinitMs;            // the initialisation pulse of Program
    int plane;              // fuses a data line carries (P)
    int signatureRow;       // -1 none
    std::uint32_t fuses;    // fuses of the map
};
const ShiftArrayGeometry* ShiftArrayGeometryOf(int subAlgo);

// The fuse of bit `bit` of the cell at row and shifted-in column c; -1 for
// a bit without one. Signature cells are flagged.
struct ShiftArrayFuse {
    std::int32_t fuse = -1;
    bool signature = false;
};
ShiftArrayFuse ShiftArrayFuseOf(int subAlgo, int row, int column, int bit);
// The place of a column in the column list of the extra and signature rows
// (k), -1 when it is not listed.
int ShiftArrayListIndex(int subAlgo, int column);
// Rows every walk skips (SubAlgo 4: 44-55).
bool ShiftArrayRowSkipped(int subAlgo, int row);

void RegisterShiftArrayPld();

}  // namespace fennick
