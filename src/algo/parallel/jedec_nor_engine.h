// 16-bit JEDEC-command NOR flash on the bus-engine programmers (models 8 and
// 9): identification, read, program with unlock bypass and the ACC supply,
// chip or sector erase, and sector-group protection with high voltage. The
// parallel engine runs the bus cycles and the status polling; this module
// gives it the pins, the commands and the timings of the part.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/bus/par_pin_map.h"

namespace fennick {

// The algorithm number of the family.
inline constexpr int kAlgoJedecNor = 46;

// Adds the family's record to the bus-engine table.
void RegisterJedecNorEngine();

// The routines the sector-protection dialog runs from its buttons, by the
// names the dialog asks for: the protection-status read and the
// protect-all / unprotect / protect-selected sequence.
std::vector<std::pair<const char*, std::function<int()>>> JedecNorOptionRoutines();

// The socket-pin map of a package of that many pins for the device name, or
// none when the family has no map for it.
std::optional<ParPinMapData> JedecNorPinMap(int pinCount, std::string_view deviceName);

}  // namespace fennick
