// M6759-type microcontrollers in their 44-pin package: the programming logic
// is clocked by the programmer. Every action is a command byte latched into
// the chip, then clocks; the chip shows ready on a line while it is clocked.
// Besides the code flash the chip keeps a five-byte option register: four
// encryption-key bytes and the lock byte.
#pragma once

namespace fennick {

inline constexpr int kAlgoM6759 = 333;

void RegisterM6759();

}  // namespace fennick
