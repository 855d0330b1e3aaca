// The in-system-programmable shift-register array PLDs (records 213 and
// 214): the arrays and fuse layouts of the shift-register family behind a
// row register and a data register reached by JTAG instructions. The
// entries, the image geometry for the tests, and their registration.
#pragma once

#include <cstdint>

namespace fennick {

int RdJtagPld_213(int type);
int RdJtagPld_214(int type);
int PgmJtagPld_213();
int PgmJtagPld_214();
int EraJtagPld_213();
int EraJtagPld_214();
int SecJtagPld_213();
int SecJtagPld_214();

// The fuse of data-register image bit `bit` of a row (-1 none), and whether
// it is a signature cell, for the record and SubAlgo.
struct JtagArrayFuse {
    std::int32_t fuse = -1;
    bool signature = false;
};
JtagArrayFuse JtagArrayFuseOf(int algo, int subAlgo, int row, int bit);
// Rows and data-register bits of the record and SubAlgo.
int JtagArrayRows(int algo, int subAlgo);
int JtagArrayBits(int algo, int subAlgo);

void RegisterJtagArrayPld();

}  // namespace fennick
