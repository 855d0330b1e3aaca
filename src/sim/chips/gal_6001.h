// GAL6001/6002-type parts with the 119-position register. Tests seat a part
// with another signature to see how the program treats other chips.
#pragma once

#include <memory>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {

// The signature's codes a test may change; -1 keeps the part's own.
struct Gal6001Codes {
    int algorithmCode = -1, deviceCode = -1;
    int eraseCode = -1, programCode = -1, programVoltageCode = -1, readVoltageCode = -1;
    int eraseCounter = -1;
};

// The model of the named part, null when there is none.
std::unique_ptr<ChipModel> MakeGal6001Chip(std::string_view name, const Gal6001Codes& codes = {});

}  // namespace fennick::sim
