// Byte-wide JEDEC-command flash of the 29F0x0 kind (5 V and 3 V, 32 to 48
// pins) on the bus-engine programmers (models 8 and 9), algorithm 72, with
// sector-group protection by high voltage; the sector-protection dialog
// reaches it for the catalogue algorithms 6, 27 and 72.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoJedecByteEngine = 72;

void RegisterJedecByteEngine();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecByteEngineOptionRoutines();

// The pin map of a package for the catalogue algorithm, adapter, download
// number and device flags; none for a package the family cannot serve.
std::optional<ParPinMapData> JedecByteEnginePinMap(int pinCount, int algoOrg, int adapter, int downNoOrg,
                                                   bool resetOnPin9);

// The 8-bit boot-block family shares the byte-wide maps: 32 pins (RESET# on
// pin 9 when asked), 40 pins of the AT49BV008 kind or the others, 44 pins.
std::optional<ParPinMapData> ByteFlashMap32(bool resetOnPin9);
std::optional<ParPinMapData> ByteFlashMap40(bool bv008);
std::optional<ParPinMapData> ByteFlashMap44();

}  // namespace fennick
