// Word-wide JEDEC flash packages of two, three or four dies behind separate
// chip enables (the S71PL / S71GL multi-chip kind) on the register logic of
// the USB models: the die is chosen by the address, each die takes its own
// chip erase, and programming runs in unlock-bypass mode.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoMultiDieUsb = 345;

void RegisterMultiDieUsb();

// The chip-enable register value of the die that holds a word address, by
// the device's SubAlgo (nothing for a SubAlgo without a die layout).
std::optional<int> DieRegister345(std::uint32_t address);

}  // namespace fennick
