// One-time-programmable (fuse) PALs whose fuses are selected through their
// input pins, read on the outputs and blown by pulsing the output of the fuse
// while pin 25 enables programming, pulse after pulse until the fuse reads
// blown.
#pragma once

#include <cstdint>

#include "algo/pld/otp_pal_groups.h"

namespace fennick {

int RdPal_282(int type);
int PgmPal_282();
int SecPal_282();
int RdPal_281(int type);
int PgmPal_281();
int SecPal_281();
int RdPal_313(int type);
int PgmPal_313();
int SecPal_313();
int RdPgmPal_286(int type);
int SecPal_286();
int RdPal_310(int type);
int PgmPal_310();
int SecPal_310();

// The states of the column pins 16 to 19 for a column of record 281: 0 low,
// 1 high, 2 the programming supply.
struct ColState {
    int pin16, pin17, pin18, pin19;
};
ColState ColState281(int column);
// The digits of a three-level select, most significant first: 0 low, 1
// high, 2 the programming supply.
void ThreeLevelDigits(int value, int digits, int* out);

// The array of records 282, 281 and 313 (rows x columns words of eight
// outputs) and of record 286 (64 terms x 40 lines, one fuse each), and the
// fuse of row r (term), column c (line), output k; rows 0 for another record.
OtpPalShape OtpPalOutputShape(int algo);
std::uint32_t OtpPalOutputFuse(int algo, int row, int column, int lane);
// Record 310's sections 0 .. 3 in walk order (the last only with SubAlgo 1):
// cells of `rows` term codes x `columns` columns, a word of ten outputs
// each; the fuse of output i in a cell, or -1 where that output has none.
OtpPalShape OtpPal310Section(int section);
std::int64_t OtpPal310Fuse(int section, int column, int term, int output);

void RegisterOtpPalOutputs();

}  // namespace fennick
