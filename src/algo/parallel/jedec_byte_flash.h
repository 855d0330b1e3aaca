// 8-bit JEDEC-command flash of the Am29F0x0 / A29 / MX29LV040 kind on the USB
// models 4 to 7 (catalogue algorithms 27, 56 and 72): autoselect, block
// reads, byte programming with A0h or in unlock-bypass mode, chip erase with
// the programmer's DQ7 polling, and the sector-protection dialog's status
// read and protect / unprotect.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

inline constexpr int kAlgoJedecByteFlash = 72;

void RegisterJedecByteFlash();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecByteFlashOptionRoutines();

}  // namespace fennick
