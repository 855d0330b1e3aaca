// Flash 8051 microcontrollers of the W78E kind in their parallel mode: the
// W78E5x entered with the erase and programming voltage on EA/VPP, with an
// option byte at FFFFh and two encryption seeds, and the parts that enter
// their programming mode by a reset sequence, with a mode code on P3.0..P3.3.
#pragma once

namespace fennick {

inline constexpr int kAlgoW78E5x = 108;
inline constexpr int kAlgoW78EReset = 122;

void RegisterW78eFlash();

}  // namespace fennick
