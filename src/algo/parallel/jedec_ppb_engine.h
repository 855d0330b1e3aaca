// 16-bit NOR flash with page or write-buffer programming and advanced sector
// protection (persistent, dynamic and solid protection bits) on the
// bus-engine programmers (models 8 and 9), algorithm 396.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "algo/parallel/jedec_ppb_protect.h"
#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoJedecPpb = 396;

void RegisterJedecPpbEngine();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecPpbOptionRoutines();

}  // namespace fennick
