// 8051-type flash microcontrollers whose parallel mode takes write commands
// like a flash memory: a byte is the command 40h followed by its inverted
// value, bit 7 is polled until the write is done, two 30h commands erase the
// chip, and erased cells read 00h.
#pragma once

namespace fennick {

inline constexpr int kAlgo8051CmdFlash = 194;

void Register8051CmdFlash();

}  // namespace fennick
