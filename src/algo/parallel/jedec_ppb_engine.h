// 16-bit NOR flash with page or write-buffer programming and advanced sector
// protection (persistent, dynamic and solid protection bits) on the
// bus-engine programmers (models 8 and 9), algorithm 396.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoJedecPpb = 396;

void RegisterJedecPpbEngine();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecPpbOptionRoutines();

// Poll budgets by device size (cells): the chip erase and the erase of all
// persistent protection bits. A size between the listed ones takes the next
// one up, a size above them all the largest.
int PpbChipEraseTries(std::uint32_t size);
int PpbEraseTries(std::uint32_t size);

}  // namespace fennick
