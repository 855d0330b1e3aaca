// ATF2500C type simple PLDs in edit mode (algorithm 412): their entries and
// registration.
#pragma once

namespace fennick {

int RdAtf2500C_412(int type);
int PgmAtf2500C_412();
int EraAtf2500C_412();
int SecAtf2500C_412();
// The JEDEC fuse of bit i of row r (-1: the bit carries none): array rows
// 0 .. 171, the user signature row 172, architecture rows 184 .. 191, row 253.
int FuseNoAtf2500C_412(int row, int i);

void RegisterAtf2500C();

}  // namespace fennick
