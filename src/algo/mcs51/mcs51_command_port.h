// 8051 EPROM microcontrollers whose parallel programming mode takes an
// eight-bit command code on port 0: data on port 2, the low address byte on
// port 3 and the high byte on port 1. Code memory, three lock bits, a 128-byte
// encryption table, two configuration bytes and the signature bytes.
#pragma once

namespace fennick {

inline constexpr int kAlgoMcs51CommandPort = 107;

void RegisterMcs51CommandPort();

// The encryption dialog's configuration buttons: read (signature, the two
// configuration bytes into svCfgByte0/1 and the lock bits, logged) and
// program (the two bytes from the settings).
int RdConfigBytes_107();
int PgmConfigBytes_107();

}  // namespace fennick
