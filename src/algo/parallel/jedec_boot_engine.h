// Byte-wide flash with a lockable boot block on the bus-engine programmers
// (models 8 and 9), algorithm 40: AT49F00x, SST39 and SST28SF parts with
// software data protection, and parts that lock the boot block by high
// voltage. The block-protection dialog reads and writes the lockout through
// routines chosen by maker.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/bus/par_pin_map.h"

namespace fennick {

inline constexpr int kAlgoBootBlock8 = 40;

void RegisterJedecBootEngine();

// The block-protection routines, by name: the lockout read, and the write
// with the dialog's flag (0 the first/bottom button, 1 the second/top).
std::vector<std::pair<const char*, std::function<int()>>> JedecBootEngineOptionRoutines();
int BootBlockWriteY3_40(int flag);

std::optional<ParPinMapData> BootBlock8PinMap(int pinCount, bool bv008, std::uint32_t size);

}  // namespace fennick
