// Flash 8051 parts of the 99C52 and 99C58 kind on the eight-socket
// programmer: a four-line mode code on P3.6, P3.7, P2.6 and P2.7, program
// passes on every socket at once followed by a verify pass that reads every
// socket in use, sector security (99C52) or lock bits and an encryption
// table (99C58), and an erase of pre-write, erase pulses and blank checks
// of the first socket.
#pragma once

namespace fennick {

inline constexpr int kAlgo99c52Gang = 168;
inline constexpr int kAlgo99c58Gang = 169;

void Register99c5xGang();

}  // namespace fennick
