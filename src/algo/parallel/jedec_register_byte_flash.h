// 5 V byte-wide JEDEC flash on the bus-register frame of the parallel-port
// programmers: three records (6 with 12 V sector protection and a die id,
// 56 with DQ7 or toggle polling, 344 for the upper half of a 4 Mbit part
// with optional unlock bypass).
#pragma once

#include <cstdint>
#include <span>

#include "algo/parallel/jedec_latch.h"

namespace fennick {

void RegisterJedecRegisterByteFlash();

// The sector-protection dialog's routines of record 6: the status of every
// sector into flags, and exactly the flagged sectors protected.
int SecProtRd6(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> starts);
int SecProtWr6(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> starts);
latch::SectorProtRoutines JedecRegisterByteFlashProtRoutines();

}  // namespace fennick
