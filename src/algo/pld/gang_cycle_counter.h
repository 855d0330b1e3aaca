// The 22V10-type part with a program/erase cycle counter on the
// eight-socket programmer (gang table, algorithm 237): its entries and
// their registration.
#pragma once

namespace fennick {

int RdGangCyc_237(int type);
int PgmGangCyc_237();
int EraGangCyc_237();
int SecGangCyc_237();

// The fuse behind bit `bit` (output) of the cell word at product-term
// address `a`, column `b` of cell kind `kind` (0 array, 1 output-enable
// row, 2 reset row, 3 preset row, 4 and 5 the two architecture bits); -1
// for a bit the word does not cover or a kind that carries no fuse.
int CellFuseGangCyc_237(int a, int b, int kind, int bit);

void RegisterGangCycleCounter();

}  // namespace fennick
