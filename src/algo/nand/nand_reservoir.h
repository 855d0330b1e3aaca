// 16-bit small-page NAND with a reservoir table on the latch bus of the
// parallel-port models (catalogue algorithm 366): the top 120 blocks are a
// reservoir described by a table kept twice, in page 0 of two adjacent good
// blocks; a bad user block is replaced by the next good reservoir block
// below the table.
#pragma once

namespace fennick {

void RegisterNandReservoir();

// The record's routines (t: 1 program, 5 erase, 20 identify, else a read
// type).
int SetupNand366(int t);
void PowerDownNand366();
int LoadTableNand366();
int WriteTableNand366();
int ReplaceNand366(int block);
int RdIdNand366();
int ReadNand366(int type);
int PgmNand366();
int EraNand366();
int ShowBadBlocksNand366();

}  // namespace fennick
