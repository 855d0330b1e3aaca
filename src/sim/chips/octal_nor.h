// Octal serial NOR flash model: what tests may set beyond the data sheet's
// power-on state.
#pragma once

#include "sim/chip_model.h"

namespace fennick::sim {

// The interface the chip powers up in and returns to after a reset (its
// non-volatile setting): kFrameSpi, kFrameOctalStr or kFrameOctalDtr. False
// when the model is not an octal flash.
bool SetOctalPowerUpMode(ChipModel& chip, int mode);
// The interface it is in now, -1 when the model is not an octal flash.
int OctalMode(const ChipModel& chip);

}  // namespace fennick::sim
