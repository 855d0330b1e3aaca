// Boot-block flash on the register logic of the USB models 4 to 7: the
// byte-wide 49F0x0 / SST39 / SST28SF kind (algorithm 40) and the word-wide
// 5555h/2AAAh parts with a reset-pin supply (algorithm 41), the boot-block
// lockout routines that the block-protection dialog runs for both, and the
// 12 V sector protection of the catalogue's algorithm 52 on the algorithm-41
// set-up.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

inline constexpr int kAlgoBootUsb8 = 40, kAlgoBootUsb16 = 41;

void RegisterJedecBootUsb();

// The block-protection dialog's lockout reads and writes and the
// sector-protection dialog's algorithm-52 routines, by the names the
// dialogs ask for (a write that takes the button's flag as "<name>_0" and
// "<name>_1").
std::vector<std::pair<const char*, std::function<int()>>> JedecBootUsbOptionRoutines();

}  // namespace fennick
