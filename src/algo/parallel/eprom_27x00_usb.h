// Word-wide (16-bit) EPROMs on the USB programmers without the bus engine
// (models 4 to 7), through the register logic of the second generation.
#pragma once

namespace fennick {

inline constexpr int kAlgoWordEpromUsb = 3;

// Adds the family's record to the USB table.
void RegisterEprom27x00Usb();

}  // namespace fennick
