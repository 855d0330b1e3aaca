// 8051 parts with a fuse configuration byte (FCB) and a hardware security
// byte (HSB) programmed through their synchronous serial interface on the
// USB models: reset, a clock the programmer drives edge by edge, a
// bidirectional data line and a control line that marks command frames.
// Code memory in 64 KB banks; Erase sets FCB and HSB to FFh, Security writes
// the bytes the settings hold.
#pragma once

namespace fennick {

inline constexpr int kAlgoRe2Serial = 514;

void RegisterRe2Serial();

}  // namespace fennick
