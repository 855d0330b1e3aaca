// The one-time-programmable EPLD with a parallel 10-bit cell port
// (algorithm 291): the 22V10 cell map of the cycle-counter part with the
// word's bits reversed, programmed by pulse and verify.
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

int Rd_291(int type);
int Pgm_291();
int Sec_291();

// The fuse on data bit b of the cell (kind, row, column), -1 where none.
std::vector<std::int32_t> CellFuses_291(int kind, int row, int column);

void RegisterParallelWordEpld();

}  // namespace fennick
