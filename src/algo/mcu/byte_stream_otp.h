// One-time-programmable microcontrollers whose memory moves as a stream of
// bytes on an 8-bit bus, one byte a clock, after a mode entry by pulse counts
// (algorithm 440). No address is sent: the stream starts at the first byte.
#pragma once

namespace fennick {

inline constexpr int kAlgoByteStream = 440;

void PulseN_440(int pin, int mode, int n);
int Rd_440(int type);
int Pgm_440();

void RegisterByteStreamOtp();

}  // namespace fennick
