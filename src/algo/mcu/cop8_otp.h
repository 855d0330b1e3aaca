// National COP8 one-time-programmable microcontrollers (algorithm 186) over
// their serial programming interface: 8-bit frames clocked in least
// significant bit first on DI (code bytes) and RI (register addresses), read
// on DO; a separate pulse pin programs the addressed byte, and DO signals
// that it took. After the code come ECON and eight further bytes.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoCop8 = 186;

// Socket pins of one package.
struct Cop8Pins {
    int pinCount;
    int regSelect, vpp, di, ck, dout, ri, pgm, mode;
};
std::optional<Cop8Pins> Cop8PinsOf(int pinCount);

// ECON and its register addresses.
inline constexpr int kCop8RegMfg = 30, kCop8RegDev = 31, kCop8RegEcon = 32;
inline constexpr std::uint8_t kCop8EconSecurity = 0x20;
// The ECON bits that read and verify look at.
inline constexpr std::uint8_t kCop8EconMask = 0x5F;

int RdIdCOP8();
int RdCOP8(int type);
int PgmCOP8();
int SecCOP8();

void RegisterCop8Otp();

}  // namespace fennick
