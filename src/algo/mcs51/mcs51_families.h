// Registers the algorithm records and device rows of the 8051-family microcontrollers.
#pragma once

namespace fennick {

void RegisterMcs51Families();

}  // namespace fennick
