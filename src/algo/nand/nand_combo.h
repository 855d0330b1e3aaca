// NOR and NAND combination parts on the parallel-port programmers: 16-bit
// JEDEC NOR dies and a small-page NAND behind the chip selects of one
// logic configuration, with the NAND's bad blocks skipped.
#pragma once

namespace fennick {

int SetupNand342(int t);
int SetupNand343(int t);
void PowerDownNand342();
void PowerDownNand343();
int ShowBadBlocksNand342();
int ShowBadBlocksNand343();
void RegisterNandCombo();

}  // namespace fennick
