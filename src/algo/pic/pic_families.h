// Registers the algorithm records and device rows of the PIC-family microcontrollers.
#pragma once

namespace fennick {

void RegisterPicFamilies();

}  // namespace fennick
