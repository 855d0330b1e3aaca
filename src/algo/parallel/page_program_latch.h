// Byte-wide page-program flash with bank or sector protection on the latch
// bus of the parallel-port models (catalogue algorithms 42 and 73): pages
// through the programmer's write FIFO and burst engine, a chip erase, and
// the protection routines that the sector-protection form runs.
#pragma once

#include <cstdint>
#include <span>

#include "algo/parallel/jedec_latch.h"

namespace fennick {

void RegisterPageProgramLatch();

// Algorithm 42's boot banks: one flag (the parts with device codes 82h to
// 85h, the bottom or the top bank) or two (the first and the last 64 KB
// bank); 1 = protected. The write protects a flagged bank and unprotects
// the other. 1, or -1 on a time-out.
int RdSecProt_42(std::span<std::uint8_t> flags);
int PgmSecProt_42(std::span<const std::uint8_t> flags);
// Algorithm 73: one flag a sector of the table (starts in 4 K units). The
// write unprotects every sector, then protects the flagged ones.
int RdSectorProt_73(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
int PgmSectorProt_73(std::span<const std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
// The routines under the names the dialog looks them up by.
latch::SectorProtRoutines PageProgramLatchProtRoutines();

}  // namespace fennick
