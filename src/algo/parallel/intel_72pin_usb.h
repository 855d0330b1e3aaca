// Word-wide Intel-command flash in the 72-pin package on the USB models:
// eight 4 K-word parameter blocks at one end of 32 K-word blocks, programmed
// word by word (40h) or a page at a time (41h), erased block by block.
#pragma once

namespace fennick {

inline constexpr int kAlgoIntel72Pin = 369;

// Adds the record to the USB table.
void RegisterIntel72PinUsb();

}  // namespace fennick
