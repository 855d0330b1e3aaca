// A 28-pin flash microcontroller programmed through an 8-bit multiplexed
// bus: a two-line select code says what the bus carries (high address, low
// address, write data, read data), a latch strobe stores it, write and read
// strobes move the data. A power sequence and one serial entry byte open
// the programming mode; bytes and the chip erase are command cycles at
// 1555h and 2AAAh, and the one security setting is a byte at 3F80h.
#pragma once

namespace fennick {

inline constexpr int kAlgoMuxCmdFlash = 332;

void RegisterMuxCmdFlash();

}  // namespace fennick
