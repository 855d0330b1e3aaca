// 80C51-family flash parts programmed in circuit over the two-wire link of
// algorithm 464, in 40- and 44-pin packages. The chip is never read out byte
// by byte: verify and blank check compare the 32-bit signature the chip
// computes over its flash with the one computed over the buffer. Besides the
// main array from 0 the chip has three 64-byte extra sectors at FF00h, FF40h
// and FF80h (in the buffer right after the main array) and the option
// registers UCFG1, CSEC and SEC0-SEC2, edited in the settings by the 89V52X
// option dialog. The device's SubAlgo is its count of SEC registers.
#pragma once

#include <cstdint>

namespace fennick {

// The signature the chip computes, over the buffer bytes of device
// addresses first .. first + n - 1.
std::uint32_t IcpBufSignature_464(std::uint32_t first, std::uint32_t n);

int IdIcp_464();
int RdIcp_464(int type);
int PgmIcp_464();
int EraIcp_464();
int SecIcp_464();

void RegisterIcpCrc();

}  // namespace fennick
