// HyperBus NOR flash model: what tests may look at beyond the array.
#pragma once

#include <cstdint>

#include "sim/chip_model.h"

namespace fennick::sim {

// A register of the model: 0 CFR1N, 1 CFR2N, 2 the power-on-reset timer,
// 3 the protection register, 10-14 EnduraFlex words 0-4; -1 when the model
// is not a HyperBus flash.
int HyperFlashRegister(ChipModel& chip, int which);
// The 512 words of the secure silicon region (null: not a HyperBus flash).
std::uint16_t* HyperFlashSecureRegion(ChipModel& chip);

}  // namespace fennick::sim
