// Word-wide Intel-command flash with a write buffer and block locking on the
// bus-engine programmers (models 8 and 9): the StrataFlash kind in 44-, 48-,
// 56- and 64-pin packages (algorithm 37) and on the 56-pin adapter with its
// protection register (algorithm 507). Programming goes through the part's
// write buffer, erasing block by block; the sector-protection dialog reads
// and sets the block locks.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoIntelBufferFlash = 37;
inline constexpr int kAlgoIntelBufferFlashOtp = 507;

// Adds the records of both algorithms to the bus-engine table.
void RegisterIntelBufferFlash();

// The routines the sector-protection dialog runs from its buttons, by the
// names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> IntelBufferFlashOptionRoutines();

// Algorithm 37's socket-pin map for a package of that many pins, or none.
std::optional<ParPinMapData> IntelBufferFlashPinMap(int pinCount);

}  // namespace fennick
