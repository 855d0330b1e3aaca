// P89V66x-group flash 8051 parts in their parallel mode: sixteen address
// lines, the data bus, a four-line operation code with a target byte on
// A8..A15, a write strobe held until the ready pin rises, and the status
// byte at 60h (security bits, clock bit, status bit) with the boot vector
// at 33h. One socket map serves every package and every programmer model.
#pragma once

namespace fennick {

inline constexpr int kAlgoP89v66x = 459;

void RegisterP89v66x();

}  // namespace fennick
