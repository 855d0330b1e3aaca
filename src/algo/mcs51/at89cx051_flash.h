// 20-pin flash 8051 microcontrollers of the AT89Cx051 kind in their parallel
// mode: no address lines, an internal address counter that starts at 0 as
// the chip enters the mode and advances on each rising edge of XTAL1; data
// on P1, the mode on P3.3, P3.4, P3.5 and P3.7, a low program pulse on P3.2
// with the programming voltage on RST, RDY/BSY on P3.1; chip erase and two
// lock bits.
#pragma once

namespace fennick {

inline constexpr int kAlgoAt89cx051 = 106;

void RegisterAt89cx051Flash();

}  // namespace fennick
