// Word-wide JEDEC flash with a boot block on the parallel-port programmers
// (models 0, 1 and 3): algorithm 41 with the boot-block lockout command, and
// algorithm 52, the same family with high-voltage sector protection. A
// device row may raise an extra pin while programming and erasing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace fennick {

void RegisterJedecBoot16Latch();

// The block-protection dialog's routines for algorithm 41 ("_0" and "_1" for
// the write, which sends the same command either way).
std::vector<std::pair<const char*, std::function<int()>>> JedecBoot16LatchOptionRoutines();

int ShowBootBlockLock_41();
int PgmBootBlockLock_41(int flag);
// Sector protection of algorithm 52: the marks, the sector count and the
// sector starts in 4 K-cell units. The write protects every sector,
// unprotects the chip and protects the marked ones; the read only reads.
int PgmSectorProt_41(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);
int RdSectorProt_41(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors);

}  // namespace fennick
