// ST72 flash microcontrollers on the USB models (algorithm 418): a RAM
// routine written through the chip's in-circuit communication mode (ICC),
// which then moves the flash and the option bytes over an 8-bit port with a
// strobe line.
#pragma once

namespace fennick {

inline constexpr int kAlgoSt72 = 418;

// Power-up, ICC entry, routine load and start for an operation type (1
// program, 5 erase, 6 option write, 8 option read, else a read type).
int St72Init(int type);
void St72PowerOff();
// Reads the two option bytes and checks or stores them (settings bytes).
int ReadOptionBytes(int type);

int IdST72xY2();
int Rd_ST72_418(int type);
int Pgm_ST72_418();
int Era_ST72_418();
int PgmOpt_ST72_418();

void RegisterSt72Icc();

}  // namespace fennick
