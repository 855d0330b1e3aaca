// In-system-programmable PLDs on a four-wire serial port (MODE, SCLK, SDI,
// SDO): five-bit commands shifted in and started by a MODE strobe, rows and
// data through the same serial register, an 8-bit identifier checked at
// every power-up. Algorithm 361 serves the 22V10 kind, 372 the small
// switch-matrix parts of 219 fuses.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoIsp22V10 = 361, kAlgoIspGds = 372;

// The fuse of bit j of row r of record 361 (rows 0-43 array, 44 user
// signature, 45 architecture), -1 past the row.
int RowBits_361(int row);
int RowFuse_361(int row, int bit);
// Record 372: groups A (0), B (1), C (2); -1 past the group.
int RowFuse_372(int group, int row, int bit);

int Rd_361(int type);
int Pgm_361();
int Era_361();
int Sec_361();
int Rd_372(int type);
int Pgm_372();
int Era_372();

void RegisterIspFourWire();

}  // namespace fennick
