// Small Intel-command flash families on the USB models 4 to 7: a pair of
// 16-bit parts side by side on a 32-bit bus behind a serially configured
// adapter (algorithm 378, identifier and read), byte-wide flash of two dies
// with a chip enable each (algorithm 520), and byte-wide flash with 64 KB
// blocks (algorithm 524).
#pragma once

namespace fennick {

inline constexpr int kAlgoIntelUsbPair32 = 378;
inline constexpr int kAlgoIntelUsbTwoDie = 520;
inline constexpr int kAlgoIntelUsbBlock64K = 524;

void RegisterIntelUsbSmallFlash();

}  // namespace fennick
