// 68HC705 EPROM/OTP microcontrollers, several with a 256-byte EEPROM at
// 0100h-01FFh, programmed through a routine that the chip's bootstrap ROM
// loads: the host then hands the routine address and data bytes one at a
// time. On the parallel-port models each byte waits for the logic's ready
// bit (algorithms 139, 141, 137 and 140); on the USB models one routine
// speaks a small command protocol (records 141 and 137).
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoHc705Loader139 = 139, kAlgoHc705Loader141 = 141, kAlgoHc705Loader137 = 137,
                     kAlgoHc705Loader140 = 140;

// The address map of algorithm 140, by sub-algorithm: EEPROM low/high, range
// low/high, single address, range 2 low/high (bounds included; a zero bound
// is no address).
struct Hc705EeRow {
    std::uint32_t eeLow, eeHigh, low, high, single, low2, high2;
};
inline constexpr Hc705EeRow Hc705EeTbl[] = {
    {0x0100, 0x01FF, 0x0400, 0x7DFF, 0x7FDE, 0x7FF0, 0x7FFF},
    {0x0100, 0x01FF, 0, 0, 0, 0x3FF0, 0x3FFF},
};

// Parallel-port records (table A).
int Hc705LoaderRead(int algo, int type);
int Hc705LoaderProgram(int algo);
int Hc705LoaderErase(int algo);
int Hc705LoaderSecurity(int algo);

// USB records 141 and 137 (table D).
int Hc705LoaderUsbRead(int algo, int type);
int Hc705LoaderUsbProgram(int algo);
int Hc705LoaderUsbErase(int algo);
int Hc705LoaderUsbSecurity(int algo);

void RegisterHc705Loaders();

}  // namespace fennick
