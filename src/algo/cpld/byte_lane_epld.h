// A 54,096-fuse JTAG EPLD with an eight-bit parallel data port beside its
// TAP: in byte mode each data-register clock moves one bit of every lane,
// so a row of 792 bits takes 99 clocks. A one-hot address register of 80
// bits selects the row; instructions are five bits wide and a separate
// strobe times programming and erasing. The parallel-port programmers drive
// the port through registers of their logic configuration, which act at
// once; the USB programmers drive it as socket pins through the queue.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoByteLaneEpld = 218;
inline constexpr std::uint32_t kIdByteLane218 = 0x16;  // the seven identification bits

// The eight lane fuses of one register cycle of a row: type 1 gathers them
// into WrData (bit k = lane k, 1 where a lane has no fuse); other types
// check bit k of RdData through the per-fuse step (ErrFlag on a mismatch).
// 1, -1 or 3 when the user broke off.
int FuseLanes_218(int cycle, int row, int type);
// The same for the pin form's read-back, once a row's queued lane reads
// have run.
int FuseLanes_218D(int cycle, int row, int type);

// Register form.
int Rd_218(int type);
int Pgm_218();
int Era_218();
int Sec_218();
// Pin form.
int Rd_218D(int type);
int Pgm_218D();
int Era_218D();
int Sec_218D();

void RegisterByteLaneEpld();

}  // namespace fennick
