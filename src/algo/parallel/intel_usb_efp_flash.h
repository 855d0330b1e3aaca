// Large word-wide Intel-command flash on the USB models 4 to 7 (algorithm
// 64), programmed block by block in the parts' factory modes: enhanced
// factory programming (30h/D0h, a program and a verify pass of single words)
// below sub-algorithm 10, buffered enhanced factory programming (80h/D0h,
// buffers of 32 or 512 words) from 10 up; every block unlocked first.
#pragma once

namespace fennick {

inline constexpr int kAlgoIntelUsbEfpFlash = 64;

void RegisterIntelUsbEfpFlash();

}  // namespace fennick
