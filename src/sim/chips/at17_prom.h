// What tests read of a simulated AT17-type PROM beyond its array.
#pragma once

#include <cstdint>

#include "sim/chip_model.h"

namespace fennick::sim {

// The oscillator fuse byte, or -1 when the chip is not an AT17-type PROM.
int At17OscillatorFuse(ChipModel& chip);

}  // namespace fennick::sim
