// N25Q and MT25Q serial flash (algorithm 535): single- and multi-die parts,
// the flag status register that times page programs and die erases on the
// stacked parts, the 16-bit nonvolatile configuration register, quad
// transfers through the volatile enhanced configuration register, and the
// 64-byte OTP array kept in the buffer after the main array.
#pragma once

#include <cstdint>

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoN25Q = 535;

void RegDevSN25Qxxx(cSelDevSetup& setup);
void Init_SN25QxxxY2_535(int action);
AlgoRecord N25QRecord();

// Writes the nonvolatile configuration register (within an operation).
int WrNvcr_SN25QxxxY2_535(std::uint16_t value);

// What the current device is, by name: dies, NVCR type and compare mask.
struct N25QVariant {
    int dies = 1;
    int nvcrType = 0;
    std::uint16_t nvcrMask = 0;
    bool extAddr = false;  // 32 MB and more: the extended-address register
};
N25QVariant N25QOfCurrent();

}  // namespace fennick
