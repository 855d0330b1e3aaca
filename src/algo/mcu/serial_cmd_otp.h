// One-time-programmable microcontrollers behind a two-wire serial command
// interface (records 156 and 157): with the programming voltage applied a
// start condition opens a transaction, a command byte and a two-byte address
// follow, then a stream of data bytes with an advancing address; 0xFF and a
// stop condition end it. Bytes go most significant bit first, each followed
// by a ninth clock.
#pragma once

namespace fennick {

inline constexpr int kAlgoSerialOtp156 = 156, kAlgoSerialOtp157 = 157;

// Data, clock and hold pins of a record for the current device; false for a
// SubAlgo (156) or package (157) without a row.
struct SerialOtpPins {
    int da = 0, ck = 0, hp = 0;
};
bool SerialOtpPinsOf(int algo, int subAlgo, int pinCount, SerialOtpPins& out);

int Rd_156(int type);
int Pgm_156();
int Sec_156();
int Rd_157(int type);
int Pgm_157();
int Sec_157();
int Era_157();

void RegisterSerialCmdOtp();

}  // namespace fennick
