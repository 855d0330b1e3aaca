// Generic NAND flash on the parallel-port programmers: its record in the
// table of every model and its bad-block list.
#pragma once

namespace fennick {

// Scans the chip in the socket and lists its bad blocks in the main log.
int ShowBadBlocksNand411();
void RegisterNandGenericLatch();

}  // namespace fennick
