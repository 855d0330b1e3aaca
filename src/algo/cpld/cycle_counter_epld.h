// Electrically erasable EPLDs that keep a signature row with a program/erase
// cycle counter and its limit, driven through a mode/command serial port:
// the 16V8-map part with 8-bit cells (algorithm 235), the 20V8-map part with
// a letter identifier (236) and the 22V10-map part with 10-bit cells (237).
// One protocol and one table a part; the entries below are thin.
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

int Rd_235(int type);
int Pgm_235();
int Era_235();
int Sec_235();

int RdSerEePld_236(int type);
int PgmSerEePld_236();
int EraSerEePld_236();
int SecSerEePld_236();

int Rd_237(int type);
int Pgm_237();
int Era_237();
int Sec_237();

// The per-cell steps of the three parts, for the map tests: the fuse on bit
// i of the cell (kind, row, column), -1 where the bit carries none.
std::vector<std::int32_t> CellFuses_235(int kind, int row, int column);
std::vector<std::int32_t> CellFuses_236(int kind, int row, int column);
std::vector<std::int32_t> CellFuses_237(int kind, int row, int column);
// The column a 236 cell is addressed by.
int ColMap_236(int column);

void RegisterCycleCounterEplds();

}  // namespace fennick
