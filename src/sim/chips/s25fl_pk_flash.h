// S25FL-L serial flash model: what tests look at beyond the array.
#pragma once

#include <cstdint>
#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {

// The four secure regions (1,024 bytes); empty when the model is not an L part.
std::span<std::uint8_t> S25FLLSecureRegion(ChipModel& chip);
// 2 CR2, 3 CR3, 4 IRP, 5 the data-learning pattern; -1 when not an L part.
int S25FLLRegister(ChipModel& chip, int which);

}  // namespace fennick::sim
