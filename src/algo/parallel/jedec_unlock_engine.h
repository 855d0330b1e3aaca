// Word-wide JEDEC-command flash in 48-pin packages on the bus-engine
// programmers (models 8 and 9), algorithm 55: parts that are unlocked sector
// by sector and programmed two words at a time, and parts programmed word by
// word after a program-mode entry; sector protection by command.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoJedecSectorUnlock = 55;

void RegisterJedecUnlockEngine();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecUnlockOptionRoutines();

std::optional<ParPinMapData> SectorUnlockPinMap(int pinCount, int adapter, int subAlgo1);

}  // namespace fennick
