// Registers the algorithm records and device rows of the other microcontrollers (AVR, HCS08, STM8).
#pragma once

namespace fennick {

void RegisterMcuFamilies();

}  // namespace fennick
