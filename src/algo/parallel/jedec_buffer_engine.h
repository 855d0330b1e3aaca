// JEDEC-command NOR flash on the bus-engine programmers (models 8 and 9):
// the byte-wide parts programmed through their write buffer (algorithm 420)
// and the word-wide parts programmed word by word, with the single-pulse
// program mode, the protection override of 12 V on RESET# and sector
// lockdown by command (algorithm 78).
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoJedecBufferPgm = 420;
inline constexpr int kAlgoJedecWordLockdown = 78;

void RegisterJedecBufferEngine();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecBufferEngineOptionRoutines();

// The socket-pin maps by algorithm and package pin count; none when the
// algorithm has no map for it.
std::optional<ParPinMapData> JedecBufferPinMap(int algo, int pinCount);

}  // namespace fennick
