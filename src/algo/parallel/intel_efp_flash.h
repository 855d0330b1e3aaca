// Large word-wide Intel-command flash on the bus-engine programmers (models 8
// and 9), programmed block by block in the parts' factory modes: enhanced
// factory programming (30h/D0h, a program and a verify phase of single
// words) for the boot-block parts with 4 K-word parameter blocks, and
// buffered enhanced factory programming (80h/D0h, then buffers of 32 or 512
// words) for the parts with 64 K-word blocks. TSOP56 and the 64-ball package
// sit on adapter 266.
#pragma once

namespace fennick {

inline constexpr int kAlgoIntelEfpFlash = 64;

// Adds the record to the bus-engine table.
void RegisterIntelEfpFlash();

}  // namespace fennick
