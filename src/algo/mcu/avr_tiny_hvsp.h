// The 8- and 14-pin AVR parts programmed through the high-voltage serial
// frame: ATtiny25/45/85 and ATtiny24/44/84 (454), ATtiny11/12/15/22 with
// byte-wise flash (154), the ATtiny13 with its 13-bit fuse word (152), and
// the 8-pin AT90S2323/2343 (119), whose flash and EEPROM go through the
// low-voltage serial instructions while signature, fuse and lock state come
// through the high-voltage frame. Their operation entries and the routines
// behind the option dialogs' buttons.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoTiny2x = 454;
inline constexpr int kAlgoTiny1x = 154;
inline constexpr int kAlgoTiny13 = 152;
inline constexpr int kAlgoAt90s8Pin = 119;

// ATtiny2x.
int RdId_454();
int Rd_454(int type);
int Pgm_454();
int Era_454();
int Sec_454();
// Fuses and lock bits into their settings, the calibration byte beside
// them; the fuse value (low, high, extended byte), or -1.
int RdFuseTiny2x_454();
// The fuse setting into the chip (lock check first); 1 or -1.
int PgmFuseTiny2x_454();
// The three fuse bytes a part of this record leaves the factory with
// (low 62h, high DFh, extended FFh). Unconfirmed: no device data on this
// machine lists factory fuses.
inline constexpr std::uint32_t kTiny2xFactoryFuses = 0xFFDF62;

// ATtiny1x.
int RdId_154();
int Rd_154(int type);
int Pgm_154();
int Era_154();
int Sec_154();

// ATtiny13.
int RdId_152();
int Rd_152(int type);
int Pgm_152();
int Era_152();
int Sec_152();
// Fuse word and lock bits into their settings; 1 or -1.
int RdFuseAtMega_152();
// The ATtiny13's factory fuse word (low 6Ah, high bits 8-12 all 1).
// Unconfirmed, as the ATtiny2x bytes above.
inline constexpr std::uint32_t kTiny13FactoryFuses = 0x1F6A;

// AT90S 8-pin.
int RdId_119();
int Rd_119(int type);
int Pgm_119();
int Era_119();
int Sec_119();
// The byte of the last high-voltage fuse-and-lock read: lock bits in bits
// 7 (LB1) and 6 (LB2), fuse bits 5 and 0.
std::uint8_t At90sFuseLockRead();

// The records of this header (RegisterAt90sSerial: 119 alone).
void RegisterAvrSerialFamilies();
void RegisterAt90sSerial();

}  // namespace fennick
