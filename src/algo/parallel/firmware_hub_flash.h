// Firmware-hub flash on the bus-engine programmers (models 8 and 9), in its
// parallel programming mode, which takes the address in two halves over 11
// lines (row, then column, on the edges of R/C#, the engine's fourth
// control): the JEDEC-command parts (algorithm 94, with an address offset
// for the part's chip-select strapping) and the Intel-command parts
// (algorithm 82, block erase and the engine's program cycle), in PLCC32 and
// TSOP40; and the parts driven through their 4-bit firmware-hub or LPC
// interface (algorithms 401 and 405), whose memory cycles the engine
// generates, with the block-locking registers and a nibble-stream page write.
#pragma once

#include <optional>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoHubJedec = 94;
inline constexpr int kAlgoHubIntel = 82;
inline constexpr int kAlgoHubLpc = 401;
inline constexpr int kAlgoHubLpc2 = 405;

// Adds the records to the bus-engine table.
void RegisterFirmwareHubFlash();

// The parallel-mode map of a record for a package of that many pins, or none.
std::optional<ParPinMapData> FirmwareHubPinMap(int algo, int pinCount);

}  // namespace fennick
