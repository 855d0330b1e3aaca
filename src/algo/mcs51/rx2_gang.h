// Flash 8051 parts of the 89C51Rx2 kind on the eight-socket programmer: a
// four-line mode code on P3.0, P3.1, P3.7 and P2.6, each chip's P2.7 on its
// socket-select line, program pulses on ALE/PROG with the programming
// voltage on EA/VPP, a security byte whose bits 1..3 are the lock bits, and
// the status, boot vector and clock bytes that Read reports.
#pragma once

namespace fennick {

inline constexpr int kAlgoRx2Gang = 192;

void RegisterRx2Gang();

}  // namespace fennick
