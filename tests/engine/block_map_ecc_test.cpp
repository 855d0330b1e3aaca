#include "engine/block_map_ecc.h"

#include <gtest/gtest.h>

namespace fennick {
namespace {

TEST(BlockMapEcc, LineAndColumnParity) {
    std::array<std::uint32_t, 256> w{};
    std::array<std::uint32_t, 2> code{};
    auto check = [&](std::uint32_t line, std::uint32_t column) {
        CalcBlockMapEcc(w, code);
        EXPECT_EQ(code[0], line);
        EXPECT_EQ(code[1], column);
    };
    check(0xFFFF, 0xFF);
    w[0] = 1;
    check(0xAAAA, 0xAA);
    w[0] = 0;
    w[255] = 0x8000;
    check(0x5555, 0x55);
    for (std::uint32_t i = 0; i < 256; ++i) w[i] = i;
    check(0xFFFF, 0xFF);
    // Bits 16-31 do not count.
    for (std::uint32_t i = 0; i < 256; ++i) w[i] = i | (i * 0x10000u);
    check(0xFFFF, 0xFF);
    // One flipped bit changes both codes.
    w[77] ^= 0x0400;
    CalcBlockMapEcc(w, code);
    EXPECT_NE(code[0], 0xFFFFu);
    EXPECT_NE(code[1], 0xFFu);
}

}  // namespace
}  // namespace fennick
