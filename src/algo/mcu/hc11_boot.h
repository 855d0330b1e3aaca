// 68HC11 and 68HC711 parts in their bootstrap mode: the boot ROM takes a
// routine over the serial receive line, the routine answers 0xAA and then
// reads bytes, programs EPROM, EEPROM and CONFIG bytes and erases the
// EEPROM and CONFIG, one three-byte request at a time (algorithm 120, on
// the parallel-port models through the programmer's registers, on the USB
// models on the socket pins).
#pragma once

namespace fennick {

inline constexpr int kAlgoHc11Boot = 120;

// Parallel-port models.
int Rd_120(int type);
int Pgm_120();
int Era_120();
int Sec_120();
// USB models.
int RdHC711xxY2(int type);
int PgmHC711xxY2();
int EraHC711xxY2();
int SecHC711xxY2();

void RegisterHc11Boot();

}  // namespace fennick
