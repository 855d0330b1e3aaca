// Small 8051 EPROM parts (the 87C75x kind) programmed through the
// programmer's register logic: the logic configuration loaded for the device
// leads the chip's address, data and mode lines, so a run only writes and
// reads a handful of programmer registers. Code memory, a 16-byte encryption
// table and two security bits; 12.7 V programming pulses.
#pragma once

namespace fennick {

inline constexpr int kAlgoMcs51Sequenced = 104;

void RegisterMcs51SequencedEprom();

}  // namespace fennick
