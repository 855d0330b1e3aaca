// Word-wide 5555h/2AAAh flash on the register logic of the USB models 4 to
// 7: the parts with a per-sector command and the 12 V protection override
// (algorithm 55), and the SST34HF / SST38VF kind with one or two chips in a
// package (algorithm 78); both with the sector-protection dialog's status
// read and protect.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

inline constexpr int kAlgoSectorCmdUsb = 55, kAlgoSstWordUsb = 78;

void RegisterJedecWordUsb();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecWordUsbOptionRoutines();

}  // namespace fennick
