// One-time-programmable 87C51XA-type microcontrollers in PLCC44 on fixed
// socket pins: a 15-bit address, eight data lines, a five-line mode code,
// PROG pulses with the programming voltage on EA/VPP and the programmer's
// clock on XTAL1. Signature, device-type and security bytes, code with
// pulse-and-verify and three lock bits read back.
#pragma once

namespace fennick {

inline constexpr int kAlgoXaEprom = 193;

void RegisterXaEprom();

}  // namespace fennick
