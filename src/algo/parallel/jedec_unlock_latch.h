// Word-wide JEDEC flash on the parallel-port programmers (models 0, 1 and 3),
// algorithm 55: parts programmed word by word after a program-mode entry,
// and parts unlocked sector by sector and programmed two words at a time;
// sectors are locked down by command from the sector-protection dialog.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

void RegisterJedecUnlockLatch();

// The sector-protection dialog's routines: the marks, the sector count and
// the sector starts in 4 K-cell units. The write locks each marked sector
// down and confirms it; nothing here unlocks a sector.
int RdSectorProt_55(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
int PgmSectorProt_55(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);

}  // namespace fennick
