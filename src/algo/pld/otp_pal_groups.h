// One-time-programmable (fuse) PALs whose fuses are reached as words: a row
// code and a column code select a word of 8 or 10 fuses on the data pins, and
// each fuse of the word is blown by a high-voltage pulse on its own data pin.
#pragma once

#include <cstdint>

namespace fennick {

int RdPal_270(int type);
int PgmPal_270();
int SecPal_270();
int RdPal_271(int type);
int PgmPal_271();
int SecPal_271();
int RdPal_274(int type);
int PgmPal_274();
int SecPal_274();
int RdPal_279(int type);
int PgmPal_279();
int SecPal_279();

// The array of a record: rows x columns words of `lanes` fuses, and the
// fuse of row r, column c, lane k; rows 0 when the record is not one of these.
struct OtpPalShape {
    int rows = 0, columns = 0, lanes = 0;
};
OtpPalShape OtpPalGroupShape(int algo);
std::uint32_t OtpPalGroupFuse(int algo, int row, int column, int lane);

void RegisterOtpPalGroups();

}  // namespace fennick
