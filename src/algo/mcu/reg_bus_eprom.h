// Microcontrollers reached through the programmer's register interface
// rather than single pins: an electrically erasable EPROM part behind an
// address latch, a data register and three control registers (record 170),
// and a 17-byte area behind a multiplexed byte bus with a clock supplied on
// two pins (USB algorithm 511). The logic behind the registers belongs to
// the configuration the programmer loads for the device.
#pragma once

namespace fennick {

inline constexpr int kAlgoRegBusEprom = 170;
inline constexpr int kAlgoMuxByteArea = 511;

int Rd_170(int type);
int Pgm_170();
int Era_170();
int Sec_170();

int Rd_511(int type);
int Pgm_511();

void RegisterRegBusEprom();

}  // namespace fennick
