// Page-latch flash 8051 parts with a hardware security byte (HSB) and an
// extra flash row (XAF) in their parallel mode at VCC level: five mode lines,
// data on P0, address on P1, P2 and P3.4/P3.5, ALE/PROG as strobe and P2.7
// also as read strobe. One protocol serves the T89C51Rx2 parts (388), the
// T89C51RD2 and CC01 kind (128), the AT89C51RC2 on the USB models (388 there,
// with its option areas) and the AT89C51xD2 parts (375).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fennick {

inline constexpr int kAlgoT89C51Rx2 = 388;
inline constexpr int kAlgoT89C51RD2 = 128;
inline constexpr int kAlgoAT89C51xD2 = 375;

// The option initialiser of 388 on the USB models (areas, HSB bit names).
void Init_AT89C51RC2_388(int action);
// The HSB register as the initialiser last described it: the bit names,
// bit 7 first, and the bits the user may change.
std::array<std::string, 8> HsbBitNames388Of();
std::uint8_t HsbEditMask388Of();

void RegisterHsbFlash();

}  // namespace fennick
