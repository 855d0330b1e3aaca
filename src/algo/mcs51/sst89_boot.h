// Flash 8051 parts whose two code blocks are chosen by block commands in
// their parallel mode (a command byte on A8..A15 under one mode code): the
// P89V51RD2 and SST89 parts with a boot block and a security byte at 60h,
// and the SST89 parts programmed block by block on the parallel-port models.
// Both share the mode lines (P3.7, P3.6, P2.7, P2.6; P2.7 also the read
// strobe), the 2 us PROG strobe and the ready line on P3.3.
#pragma once

namespace fennick {

inline constexpr int kAlgoP89v51Boot = 331;
inline constexpr int kAlgoSst89Block = 415;

void RegisterSst89Boot();

}  // namespace fennick
