// EPROM microcontrollers of the 8748/8749 kind: the address is put on the
// data bus and latched by the rising edge of /RESET, T0 high selects verify,
// EA carries the programming-mode voltage and the erased cells read 00h.
#pragma once

namespace fennick {

inline constexpr int kAlgo8748 = 102;  // 2 KB, PROG and VDD raised for each pulse
inline constexpr int kAlgo8749 = 103;  // 4 KB, active-low PROG pulses, a security bit

void Register8748();

}  // namespace fennick
