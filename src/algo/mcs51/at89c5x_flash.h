// Flash 8051 microcontrollers of the AT89C5x kind in their parallel mode:
// chip erase, byte programming timed by the RDY/BSY line, three lock bits,
// 5 V or 12 V programming as the chip's third signature byte says, an
// optional 2 KB area above the code memory and, for one variant, the
// serial-programming fuse.
#pragma once

namespace fennick {

inline constexpr int kAlgoAt89c5x = 105;

void RegisterAt89c5xFlash();

}  // namespace fennick
