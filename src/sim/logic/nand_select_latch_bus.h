// The socket wiring of the parallel-port NAND latch logic (our own choice:
// the logic images that fix it on real hardware are not here). The
// combination parts sit in the 48-pin TSOP positions of a word-wide NOR
// flash (A0..A21, DQ0..DQ15, CE# 26, OE# 28, WE# 11, RESET# 12, BYTE# 47,
// VCC 37, GND 27 and 46); the second NOR die's CE# is on pin 14 and the
// NAND's CE# on pin 15, its CLE on pin 9 and ALE on pin 10 (A19 and A20,
// which the NAND ignores while deselected), its RE# on OE# and WE# on WE#,
// its I/O lines on DQ0..DQ7 (DQ8..DQ15 for the upper byte of a 16-bit NAND).
// The plain NAND parts sit in the NAND's own 48-pin TSOP (CE# 9, RE# 8,
// WE# 18, ALE 17, CLE 16, WP# 19 held high): the I/O lines of an 8-bit part
// on 29..32 and 41..44 (configuration 354), of a 16-bit part IO0..IO7 on
// the even pins from 26 (configurations 355 and 366).
#pragma once

#include "sim/nand_bus_chip.h"

namespace fennick::sim {

inline constexpr int kComboNor1Ce = 14;
inline constexpr NandWiring kComboNandWiring{15, 28, 11, 10, 9, {29, 31, 33, 35, 38, 40, 42, 44}, 0};
inline constexpr NandWiring kLatchNandTsop48{9, 8, 18, 17, 16, {29, 30, 31, 32, 41, 42, 43, 44}, 1ull << 19};
// The 16-bit plain NAND parts in their TSOP-48: the same control pins,
// IO0..IO7 on the even pins from 26 and IO8..IO15 beside them.
inline constexpr NandWiring kLatchNandTsop48x16{
    9, 8, 18, 17, 16, {26, 28, 30, 32, 40, 42, 44, 46}, 1ull << 19, {27, 29, 31, 33, 41, 43, 45, 47}};

}  // namespace fennick::sim
