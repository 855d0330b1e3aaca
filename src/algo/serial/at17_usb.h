// AT17-type FPGA configuration PROMs on the USB models (algorithms 31 and
// 355): read in configuration mode (SER_EN high, data clocked out on DCLK),
// programmed through the two-wire programming mode (SER_EN low), with option
// fuses for the RESET/OE polarity and the internal oscillator. Algorithm 355
// parts have two dies, 0xA6 for the lower 128 KB and 0xAE above. The
// flash-based parts (algorithm 397) take a command byte and a bulk erase.
#pragma once

namespace fennick {

inline constexpr int kAlgoAt17 = 31, kAlgoAt17Dual = 355, kAlgoAt17Flash = 397;

void RegisterAt17Usb();

int IdAT17Y2_31();
int RdAT17Y2_31(int type);
int PgmAT17Y2_31();
int SecAT17Y2_31();
int IdAT17FY2_355();
int RdAT17FY2_355(int type);
int PgmAT17FY2_355();
int SecAT17FY2_355();
int IdAT17FlashY2_397();
int RdAT17FlashY2_397(int type);
int PgmAT17FlashY2_397();
int EraAT17FxxY2();
// The option form's routines: the polarity read (1 active high, 0 active
// low, -1 failed; also stored in the settings) and the option-fuse write.
int RdPolarityAT17Cxx();
int PgmPolarityAT17Cxx();
int RdPolarityAT17Fxx();
int PgmPolarityAT17Fxx();

}  // namespace fennick
