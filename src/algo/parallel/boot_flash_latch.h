// Block-erase flash with status polling on the latch bus of the parallel-
// port models 0 and 3: byte-wide boot-block and uniform-block parts (records
// 21 and 36) and word-wide parts sent a byte at a time (25) or written
// through their page buffer (54).
#pragma once

namespace fennick {

// Adds records 21, 36, 25 and 54 to the main table.
void RegisterBootFlashLatch();

}  // namespace fennick
