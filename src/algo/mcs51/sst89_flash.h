// SST89-series flash 8051 microcontrollers in their parallel mode: a 16-bit
// address, a four-line mode code whose third line is also the read enable,
// byte programs timed by the RDY line, a chip erase by one pulse, the 4 KB
// block at F000h besides the main code range, and the lock settings of two
// generations. On the eight-socket programmer every socket is programmed
// at once and each byte is verified on every socket.
#pragma once

namespace fennick {

inline constexpr int kAlgoSst89 = 118;

void RegisterSst89Flash();

}  // namespace fennick
