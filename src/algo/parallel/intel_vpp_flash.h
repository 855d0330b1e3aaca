// Byte-wide flash that needs the programming supply, on the bus-engine
// programmers (models 8 and 9, algorithm 2): the first-generation parts that
// the engine programs and erases with its own pulse-and-verify cycles, the
// boot-block parts with block erase, and parts with a two-cycle chip erase.
#pragma once

#include <optional>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoIntelVppFlash = 2;

void RegisterIntelVppFlash();

// The map of a package of that many pins, or none.
std::optional<ParPinMapData> IntelVppFlashPinMap(int pinCount, int subAlgo1);

}  // namespace fennick
