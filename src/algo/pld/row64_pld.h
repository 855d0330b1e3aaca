// Electrically erasable PLDs written as 64-bit rows through a four-pin mode
// group (algorithms 207 and 208, and 207 on the eight-socket programmer):
// their entries, their row layouts and their registration.
#pragma once

namespace fennick {

int RdRow64_207(int type);
int PgmRow64_207();
int EraRow64_207();
int SecRow64_207();

int RdRow64_208(int type);
int PgmRow64_208();
int EraRow64_208();
int SecRow64_208();

int RdRow64Gang_207(int type);
int PgmRow64Gang_207();
int EraRow64Gang_207();
int SecRow64Gang_207();

// The row layouts in physical fuse numbers (without the copy's offset), for
// algorithm 207 or 208. Rows the walk visits, in order; the fuse of word bit
// `bit` of word `word` read from device row `row` (-1: the bit is not
// judged); the fuse shifted at position `position` (first shifted 0) when
// the row is programmed.
int Row64WalkRows(int algo);
int Row64WalkRow(int algo, int index);
int Row64Words(int algo, int row);
int Row64ReadFuse(int algo, int row, int word, int bit);
int Row64ShiftFuse(int algo, int row, int position);
// Physical fuses of the device (2194 or 2706).
int Row64FuseCount(int algo);

void RegisterRow64Plds();

}  // namespace fennick
