// The field-programmable logic array with 16 inputs, 48 product terms and 8
// outputs: an AND array of 48 terms by 32 input lines, an OR array of 48
// terms by 8 outputs and 8 output-polarity fuses, each plane reached under a
// supply set-up of its own.
#pragma once

#include <cstdint>

namespace fennick {

int RdFpla_287(int type);
int PgmFpla_287();

// Fuse numbers of the three planes.
std::uint32_t FplaAndFuse(int term, int line);
std::uint32_t FplaOrFuse(int term, int output);
std::uint32_t FplaPolarityFuse(int output);

void RegisterFpla287();

}  // namespace fennick
