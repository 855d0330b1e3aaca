// Parallel microcontrollers that enter their programming mode only after a
// key: a nibble sequence strobed in on the address bus (422), five key bytes
// on two serial lines (423), or both (424). In the mode, 422 and 424 program
// byte by byte with a 15 us pulse and erase with one 50 ms pulse; 423 takes
// 128-byte pages and erases in 200 ms. All three read back over the bus.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoKeyNibble422 = 422, kAlgoKeySerial423 = 423, kAlgoKeyBoth424 = 424;

int Init_422(int type);
int Init_423(int type);
int Init_424(int type);
void PowerOff_422();
void PowerOff_423();
void PowerOff_424();
void SendKey_423(std::uint8_t byte, int n);
void SendKey_424(std::uint8_t byte, bool ack);

int Rd_422(int type);
int Pgm_422();
int Era_422();
int Sec_422();
int Rd_423(int type);
int Pgm_423();
int Era_423();
int Sec_423();
int Rd_424(int type);
int Pgm_424();
int Era_424();
int Sec_424();

void RegisterKeyEntryMcu();

}  // namespace fennick
