// 8051-core flash microcontrollers through the two-wire C2 debug interface
// (algorithm 415 of the USB models): C2 frames on a clock and a data line,
// the flash programming interface behind the flash data register.
#pragma once

namespace fennick {

inline constexpr int kAlgoC2 = 415;

int RdIdC2_415();
int RdC2_415(int type);
int PgmC2_415();
int EraC2_415();
int SecC2_415();

void RegisterC2Flash();

}  // namespace fennick
