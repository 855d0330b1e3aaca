// One-time-programmable 8051-type parts whose programming mode takes the
// address in two steps on one port: the high byte latched by a pulse on a
// latch line, then the low byte on the same port. The PLCC kind serves
// every programmer model, the DIP kind the parallel-port models.
#pragma once

namespace fennick {

inline constexpr int kAlgo8051LatchPlcc = 197;
inline constexpr int kAlgo8051LatchDip = 187;

void Register8051Latch();

}  // namespace fennick
