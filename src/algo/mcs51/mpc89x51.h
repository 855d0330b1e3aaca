// MPC89x51 flash 8051 parts in their parallel programming mode: sixteen
// address lines, the data bus on port 0 and an 8-bit control port on port 3
// whose value selects the operation and whose single lines are the read,
// write/erase-enable, program, erase and write-latch strobes. Besides the
// code the part holds two option registers, read into the settings record
// and programmed from it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

inline constexpr int kAlgoMpc89x51 = 442;

void RegisterMpc89x51();

// The routines the option form's "Read Option Register" and "Program Option
// Register" buttons run, by name.
std::vector<std::pair<const char*, std::function<int()>>> Mpc89x51OptionRoutines();

}  // namespace fennick
