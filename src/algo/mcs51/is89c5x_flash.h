// IS89C5x flash 8051 microcontrollers, whose parallel programming mode takes
// command bytes latched by a command strobe: every set-up reads the byte that
// tells the programming voltage and the lock status, programming is pulse and
// verify, the erase clears the locks, zeroes the array and checks it block by
// block, and up to three lock bits are written and read back.
#pragma once

namespace fennick {

inline constexpr int kAlgoIs89C5x = 126;

void RegisterIs89C5xFlash();

}  // namespace fennick
