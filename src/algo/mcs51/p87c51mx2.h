// P87C51Mx2 one-time-programmable 8051 parts in their 44-pin package, whose
// code reaches beyond 64 KB: the seventeenth address bit is presented on the
// A0 line and latched by a short strobe on P3.4 whenever the address crosses
// a 64 KB boundary. ReadId, Program, Read and Security; no erase.
#pragma once

namespace fennick {

inline constexpr int kAlgoP87C51Mx2 = 149;

void RegisterP87C51Mx2();

}  // namespace fennick
