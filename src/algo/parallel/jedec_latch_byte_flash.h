// 5 V byte-wide JEDEC flash on the latch bus of the parallel-port models:
// autoselect or A9 identifier, byte programming, chip erase and nine
// sector-protection procedures chosen by the device's SubAlgo1.
#pragma once

#include <cstdint>
#include <span>

#include "algo/parallel/jedec_latch.h"

namespace fennick {

void RegisterJedecLatchByteFlash();

// The sector-protection dialog's status read and write, by the names it asks for.
int RdSectorProt_72(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
int PgmSectorProt_72(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
latch::SectorProtRoutines JedecLatchByteFlashProtRoutines();

}  // namespace fennick
