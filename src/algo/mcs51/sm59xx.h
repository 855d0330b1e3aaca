// SM59xx flash 8051 parts in 40-pin and 44-pin packages: programmed at the
// supply level with EA grounded, a six-line mode code on P3.0..P3.5, ALE/PROG
// framing every action and P3.7 the write strobe. The lock-bit value (0..8)
// of the option form is written after every good Program; a Read into the
// buffer takes the chip's value back into the settings.
#pragma once

namespace fennick {

inline constexpr int kAlgoSM59xx = 452;

void RegisterSM59xx();

}  // namespace fennick
