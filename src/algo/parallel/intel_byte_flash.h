// Byte-wide Intel-command flash with a separate programming supply on the
// bus-engine programmers (models 8 and 9): the 56-pin 28F016SA and the
// two-die DD28F032SA (algorithms 520 and 524), the 40- and 44-pin 28F008SA
// (algorithm 521). Bytes are programmed one by one (40h), erased in 64 KB
// blocks (20h, D0h).
#pragma once

#include <optional>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoIntelByteFlash016 = 520;
inline constexpr int kAlgoIntelByteFlash008 = 521;
inline constexpr int kAlgoIntelByteFlash032 = 524;

void RegisterIntelByteFlash();

// The map of a package of that many pins (kind as the package table gives
// it) for the 56-pin module or the 40/44-pin one; none when it has no map.
std::optional<ParPinMapData> IntelByteFlashPinMap(bool module016, int pinCount, int kind);

}  // namespace fennick
