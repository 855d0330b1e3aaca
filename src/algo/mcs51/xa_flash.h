// 89C51XA-type flash microcontrollers in a 44-pin PLCC on fixed socket
// pins: two unlock cycles before every write, pulse-and-verify programming,
// five option bytes (the BPSW and BPC words and a status byte), lock bits
// chosen as levels, and an erase that zeroes the array before erasing it
// with blank-check passes.
#pragma once

namespace fennick {

inline constexpr int kAlgo89C51Xa = 188;

void Register89C51XaFlash();

}  // namespace fennick
