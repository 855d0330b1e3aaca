// Byte-wide 12 V flash with its commands on the data bus (the 28F010 and
// 28F001BX kinds) on the latch bus of the parallel-port models 0 and 3.
#pragma once

namespace fennick {

// Adds records 2 and 7 to the main table.
void RegisterFlashVppLatch();

}  // namespace fennick
