// Word-wide flash with a lockable boot block of the AT49F1024/1025 kind on
// the bus-engine programmers (models 8 and 9), algorithm 41, and the
// sector-protection routines of the catalogue's algorithm 52 on the engine.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoBootBlock16 = 41;

void RegisterJedecBoot16Engine();

// The lockout read and write of the block-protection dialog, and the
// sector-protection dialog's read and write for algorithm 52.
std::vector<std::pair<const char*, std::function<int()>>> JedecBoot16OptionRoutines();

std::optional<ParPinMapData> BootBlock16PinMap(int pinCount, bool plcc);

}  // namespace fennick
