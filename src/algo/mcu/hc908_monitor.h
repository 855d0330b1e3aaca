// 68HC908 flash microcontrollers in their monitor mode (USB models): the
// security bytes, a RAM routine loaded with the monitor's own commands, and
// the flash read and programmed through it. Algorithm 500 talks to its routine
// over an 8-bit port with a strobe; algorithm 501 keeps to the monitor line.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoMon500 = 500;
inline constexpr int kAlgoMon501 = 501;

// Monitor mode entered for an operation type (1 program, 5 erase, else a
// read type): 1, or -1 ("Wrong setting!" before any supply when the
// package or sub-algorithm has no pin row).
int InitMon500(int type);
int InitMon501(int type);
// The eight security bytes after an entry: buffer FFF6h-FFFDh for types 2
// and 3, FFh otherwise. 1, or -1 when the monitor does not echo them.
int Hc908SecBytes(int type);
// Loads the routine of the operation type into RAM and starts it.
int Hc908Upload(int type);
// The region walker: 1 inside a region, 2 where the address must be sent
// again, -1 past the last region.
int Hc908NextAddr(std::uint32_t step);

int RdHC908JxY2(int type);
int PgmHC908JxY2();
int EraHC908JxY2();
int RdHC908Mon501(int type);
int PgmHC908Mon501();
int EraHC908Mon501();

void RegisterHc908Monitor();

}  // namespace fennick
