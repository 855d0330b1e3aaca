// The W78E378 flash microcontroller in its 44-pin package: the low address
// byte and the data share eight pins (the address is taken by a low level on
// the latch line), A8..A14 have pins of their own, three mode lines select
// the function and chip enable pulses program or erase.
#pragma once

namespace fennick {

inline constexpr int kAlgoW78E378 = 402;

void RegisterW78e378();

}  // namespace fennick
