// Two further wirings of the EPROM 8051 parts in their parallel mode, on the
// frame of the classic module (set-up per operation, read strobe on P2.7,
// PROG pulses at the programming voltage on EA/VPP):
// - 101: the 40-pin DIP with A0..A14, one PROG pulse a try, a single
//   security step that the sequencer checks by reading the part blank;
// - 123: the low address byte on port P3, the mode on two port-1 lines with
//   P2.6 and P2.7, three socket layouts by adapter and device flag, the
//   signature logged at every set-up, lock bits 1 and 2, the encryption
//   table and decoded reads.
#pragma once

namespace fennick {

inline constexpr int kAlgoMcs51OnePulse = 101;
inline constexpr int kAlgoMcs51PortThree = 123;

void RegisterMcs51Variants();

}  // namespace fennick
