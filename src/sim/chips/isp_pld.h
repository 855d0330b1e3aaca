// Four-wire and five-pin ISP PLDs: tests seat a row-select part that reports
// another identification to see how the program treats other chips.
#pragma once

#include <memory>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {

// The named row-select part with another device code, maker and first byte
// in its 40-bit identification; null when there is none.
std::unique_ptr<ChipModel> MakeIspChipWithId(std::string_view name, int deviceCode, int maker, int firstByte);

}  // namespace fennick::sim
