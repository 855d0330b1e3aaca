// 8-bit small-page NAND of 8192 blocks on the latch bus of the parallel-port
// models (catalogue algorithm 360): bad blocks of the programmed range are
// replaced by good blocks of a reservoir, and the pairs are kept in a block
// map page group, two reserved blocks whose first page holds the map.
#pragma once

namespace fennick {

void RegisterNandBlockMap();

// The record's routines (t: 0 list, 1 program, 2 read, 3 verify, 5 erase,
// 20 identify; other read types as 2).
int SetupNand360(int t);
void PowerDownNand360();
int RdIdNand360();
int ReadNand360(int type);
int PgmNand360();
int EraNand360();
int ShowBadBlocksNand360();

}  // namespace fennick
