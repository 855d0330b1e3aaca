// The 24-bit line-and-column parity code stored with a NAND block map.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fennick {

// code[0]: the 16-bit line code, code[1]: the 8-bit column code, both
// inverted, over bits 0-15 of the 256 words.
void CalcBlockMapEcc(std::span<const std::uint32_t, 256> words, std::array<std::uint32_t, 2>& code);

}  // namespace fennick
