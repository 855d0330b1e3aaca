// Intel-command boot-block flash, byte-wide or word-wide, on the bus-engine
// programmers (models 8 and 9, algorithm 26): blocks from the block table of
// the sub-algorithm, the programming supply on VPP (and on RESET# for the
// 44-pin parts whose boot block it unlocks), listed blocks unlocked before
// programming and erasing, and the write routine of the non-volatile block
// protection dialog.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoIntelBootBlock = 26;

void RegisterIntelBootBlockFlash();

// The block-protection dialog's routine, by the name it asks for.
std::vector<std::pair<const char*, std::function<int()>>> IntelBootBlockOptionRoutines();

// The map of a package (pin count, kind, adapter) for the device name, or
// none.
std::optional<ParPinMapData> IntelBootBlockPinMap(int pinCount, int kind, int adapter, int downNoOrg,
                                                  std::string_view name);

}  // namespace fennick
