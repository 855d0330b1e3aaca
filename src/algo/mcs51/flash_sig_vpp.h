// Flash 8051 parts in 40-pin and 44-pin packages programmed in the classic
// parallel mode with a four-line mode code, a ready line and an error line.
// The third signature byte tells the programming voltage: FFh parts take
// the high voltage on EA/VPP to program, erase and set lock bits, the others
// program with EA/VPP at 5.0 V.
#pragma once

namespace fennick {

inline constexpr int kAlgoFlashSigVpp = 334;

void RegisterFlashSigVpp();

}  // namespace fennick
