// Partitioned 512 Mbit small-page NAND on the parallel-port programmers: the
// record that places a nine-area image past the chip's bad blocks and
// records the areas' actual positions in a partition page, and its sister
// record, which only puts the partition-information template into the
// buffer.
#pragma once

namespace fennick {

// The bad-block lists of the option form.
int ShowBadBlocksNand367();
int ShowBadBlocksNand379();
void RegisterNandPartition();

}  // namespace fennick
