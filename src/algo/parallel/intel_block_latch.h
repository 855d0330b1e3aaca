// Word-wide Intel-command flash on the latch bus of the parallel-port models
// that is programmed and locked block by block: the parts whose blocks are
// unlocked by list and written word by word or as a block stream in their
// factory mode (catalogue algorithm 349), and the parts of one to three dies
// written by pages with a block-lock register that the sector-protection
// form reads and sets (catalogue algorithm 74).
#pragma once

#include <cstdint>
#include <span>

#include "algo/parallel/jedec_latch.h"

namespace fennick {

void RegisterIntelBlockLatch();

// The sector-protection form's routines of algorithm 74 on the parallel-port
// models: one flag a block of the BlockStartTbl row of the device's SubAlgo
// (1 locked). The read fills the flags; the write locks the flagged blocks
// and leaves the others as they are. 1, or -1.
int SecProtRd74(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> starts);
int SecProtWr74(std::span<const std::uint8_t> flags, int count, std::span<const std::uint32_t> starts);
// The two under the names the dialog looks them up by.
latch::SectorProtRoutines IntelBlockLatchProtRoutines();

}  // namespace fennick
