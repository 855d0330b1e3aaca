// Zilog Z86E one-time-programmable microcontrollers in their EPROM mode:
// the counter-addressed parts (a start pulse, then one address step after
// every byte) and the bus-addressed parts (full address bus), each record
// with its pin roles by package, its program-and-verify pulses and its option
// passes, whose bits live in the settings record (core/sv_fields_zilog.h).
#pragma once

namespace fennick {

inline constexpr int kAlgoZ86E02 = 160;  // counter, fixed 18-pin layout
inline constexpr int kAlgoZ86E08 = 161;  // counter, fixed 18-pin layout, SubAlgo 0..2
inline constexpr int kAlgoZ86E40 = 162;  // bus, 12 address lines, option byte at 63
inline constexpr int kAlgoZ86E63 = 163;  // bus, 15 address lines
inline constexpr int kAlgoZ86E30 = 164;  // bus, 12 address lines
inline constexpr int kAlgoZ86E21 = 165;  // bus, 15 address lines, fixed 40-pin layout
inline constexpr int kAlgoZ86E44 = 166;  // counter, pins by package, option byte after three steps

int RdZ86E44(int type);
int PgmZ86E44();
int RdZ86E40(int type);
int PgmZ86E21();

void RegisterZ86e();

}  // namespace fennick
