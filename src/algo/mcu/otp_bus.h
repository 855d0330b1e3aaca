// One-time-programmable microcontrollers in a parallel, EPROM-like mode:
// data on eight pins, the address on lines of their own, latched from the
// data pins by strobes, or both, a read strobe and a program pulse. Program
// pulses each byte, reads it back and pulses again until it matches (with
// an over-program pulse where the part asks for one). The records differ in
// their pins, levels, timings and supply sequences: one bus routine walks
// them, and each record's routines below are thin entries into it.
#pragma once

#include <cstdint>

namespace fennick {

// Records of the main table (198, 185 and 184 share their socket layout).
inline constexpr int kAlgoOtpBus198 = 198, kAlgoOtpBus185 = 185, kAlgoOtpBus184 = 184;
inline constexpr int kAlgoOtp40Pin190 = 190, kAlgoOtp40Pin191 = 191;
inline constexpr int kAlgoOtpLayout158 = 158;
inline constexpr int kAlgoOtpLatched172 = 172;
inline constexpr int kAlgoOtpMux109 = 109, kAlgoOtpMux124 = 124;
// Record of the USB table.
inline constexpr int kAlgoOtpSecBit570 = 570;

int Rd_198(int type);
int Pgm_198();
int Rd_185(int type);
int Pgm_185();
int Sec_185();
int Rd_184(int type);
int Pgm_184();

int Rd_190(int type);
int Pgm_190();
int Rd_191(int type);
int Pgm_191();
int Sec_191();

int Rd_158(int type);
int Pgm_158();

int Rd_172(int type);
int Pgm_172();
int Sec_172();

int Rd_109(int type);
int Pgm_109();
int Rd_124(int type);
int Pgm_124();

int RdSec_570();
int Rd_570(int type);
int Pgm_570();
int Sec_570();

// The socket layout record 158 uses for a package, adapter and programmer
// model; false for a combination it has none for.
struct Layout158 {
    int data[8];
    int addr[15];
    int ce, oe, pgm, vpp2, hold;
};
bool Layout158Of(int pinCount, int adapter, int model, Layout158& out);

void RegisterOtpBus();

}  // namespace fennick
