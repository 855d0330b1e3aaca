// 8-pin flash microcontrollers on a single-wire debug link whose bits the
// programmer's pulse generator makes (a short pulse for 1, a long one for
// 0), on the USB models: byte writes (C0h) and reads (E0h) of the 16-bit
// address space, with the flash programmed, erased and locked through the
// part's control and page registers (algorithm 505).
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoPulseWire = 505;

// One sub-algorithm: the flash window and its page-register and lock values.
struct PulseWireArea {
    std::uint32_t FirstAddr;
    std::uint32_t EndAddr;  // exclusive bound of the page walk
    std::uint8_t FirstPage;
    std::uint8_t LockValue;
    std::uint32_t PageSize;
};
inline constexpr PulseWireArea kPulseWireAreas[] = {
    {0x3800, 0x3BFF, 0xE0, 0xFF, 64},
    {0x3800, 0x3FFF, 0xE0, 0xFF, 64},
};

int RdId_505();
int Rd_505(int type);
int Pgm_505();
int Era_505();
int Sec_505();

void RegisterPulseWireFlash();

}  // namespace fennick
