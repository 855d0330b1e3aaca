// Microcontrollers programmed in an EPROM-like parallel mode (algorithms 183
// and 432): address and data on pins, a low programming pulse of pg.Tpwp
// microseconds, a read strobe for the read-back, and the engine's
// pulse-verify-overprogram loop. 183 also has a security operation that
// pulses zeros over the range with its mode pin low; 432 sits on an 80-pin
// adapter and takes its programming voltage on a pin of its own.
#pragma once

namespace fennick {

inline constexpr int kAlgoPulseMcu = 183;
inline constexpr int kAlgoPulseMcu80 = 432;

int Rd_183(int type);
int Pgm_183();
int Sec_183();
int Rd_432(int type);
int Pgm_432();

void RegisterPulseMcu();

}  // namespace fennick
