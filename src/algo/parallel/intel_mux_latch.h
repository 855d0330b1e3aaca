// Intel-command flash with a multiplexed address bus (firmware-hub parts in
// their parallel programming mode) on the latch bus of the parallel-port
// models (catalogue algorithm 82): bytes programmed one by one, 64 KB blocks
// (or the sector layout of the parts that have one) erased with VPP.
#pragma once

namespace fennick {

void RegisterIntelMuxLatch();

}  // namespace fennick
