// Word-wide Intel-command flash with a write buffer and per-block lock bits
// on the USB models 4 to 7 (the 28F320J3 to 28F256J3 kind): programming
// through the part's write buffer with the logic's buffer command, block or
// whole-chip erase, locks cleared before program and erase, and the
// sector-protection dialog's lock read and write (algorithm 37); the same
// parts with the steps of the program-option dialog, the protection
// register's four user words and the lock pass after programming
// (algorithm 507).
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

inline constexpr int kAlgoIntelUsbBufferFlash = 37;
inline constexpr int kAlgoIntelUsbBufferFlashOtp = 507;

void RegisterIntelUsbBufferFlash();

// The sector-protection dialog's routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> IntelUsbBufferFlashOptionRoutines();

}  // namespace fennick
