// Intel-command boot-block flash of the 28F160F3 kind on the USB models 4 to
// 7 (algorithm 26), byte-wide or word-wide: blocks from the block table of
// the sub-algorithm, the programming voltage on VPP (and on RESET# for the
// 44-pin parts with field 15 = 2), every block unlocked first with field
// 15 = 1, and the non-volatile block protection bits behind the
// block-protection dialog.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

inline constexpr int kAlgoIntelUsbBootBlock = 26;

void RegisterIntelUsbBootBlockFlash();

// The block-protection dialog's routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> IntelUsbBootBlockOptionRoutines();

}  // namespace fennick
