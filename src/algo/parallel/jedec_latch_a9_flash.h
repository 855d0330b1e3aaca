// Byte-wide JEDEC flash with 12 V protection on A9, on the latch bus of the
// parallel-port models: byte programming with DQ7 polling, unlock bypass,
// page-mode parts (41h and a page, erase A7h/D0h), and the parts in the
// pin-mapped adapters with their unprotect procedures.
#pragma once

#include <cstdint>
#include <span>

#include "algo/parallel/jedec_latch.h"

namespace fennick {

void RegisterJedecLatchA9Flash();

// The records' entries: 20, 22 and 23 share the read and erase, 20 and 23
// the program; 24 and 27 share all four.
int RdFlash8_20(int type);
int PgmFlash8_20();
int PgmFlash8_22();
int EraFlash8_20();
int IdFlash8_24();
int RdFlash8_24(int type);
int PgmFlash8_24();
int EraFlash8_24();

int RdSectorProt_20(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
int PgmSectorProt_20(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
int RdSectorProt_27(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
int PgmSectorProt_27(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
// The sector-protection dialog's routines by the names it asks for.
latch::SectorProtRoutines JedecLatchA9FlashProtRoutines();

}  // namespace fennick
