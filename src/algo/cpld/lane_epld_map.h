// The fuse map of the 54,096-fuse JTAG EPLDs whose row register is eight
// lanes of 99 positions: 80 rows, of which rows 0-65 hold a fuse at every
// position and rows 66-79 only sixteen cells a lane (at one set of register
// positions when programmed and another when read back) plus a
// configuration cell at position 0 of rows 69, 73, 75 and 77. The byte-lane
// EPLD and the one-hot EPLD with user code share it; the latter numbers its
// lanes from the other end and adds an extra row and a user code.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fennick {

inline constexpr int kLanes218 = 8;
inline constexpr int kColumns218 = 99;
inline constexpr int kRows218 = 80;
inline constexpr int kFullRows218 = 66;  // rows 0-65: a fuse at every column
inline constexpr std::uint32_t kLaneFuses218 = 6762;
inline constexpr std::uint32_t kArrayFuses218 = kLanes218 * kLaneFuses218;  // 54,096
inline constexpr std::int64_t kNoFuse218 = -1;

// Register positions of the sixteen cells of rows 66-79 when a row is
// programmed and when it is read (the chip senses them elsewhere).
extern const std::array<int, 16> ProgCols_218;
extern const std::array<int, 16> ReadCols_218;
// The byte-lane EPLD's order of the configuration cells of rows 69, 73, 75
// and 77 (the one-hot EPLD takes them in row order).
extern const std::array<int, 4> CfgBitOfs_218;

// The fuse of a lane's register position (column 0-98) in array row 0-79,
// or kNoFuse218: lane k's fuses start at k x 6762; program picks the
// programming positions of rows 66-79, otherwise the reading ones; cfgOfs
// orders the four configuration cells.
std::int64_t LaneFuse(int lane, int row, int column, bool program, std::span<const int, 4> cfgOfs);

// The one-hot EPLD's fuses beyond the array: the 73-bit extra field (JEDEC
// "E") and the 32-bit user code (JEDEC "U").
inline constexpr std::uint32_t kExtraFuse266 = 54096;
inline constexpr int kExtraBits266 = 73;
inline constexpr std::uint32_t kUserFuse266 = 59000;
inline constexpr int kUserBits266 = 32;
inline constexpr int kExtraRow266 = 80;                       // reached after the mode word 1
inline constexpr int kUserCodeRow266 = 81;                    // a pseudo-row: the user code read at power-up
inline constexpr int kDataBits266 = kLanes218 * kColumns218;  // 792

// The fuse of data-register position a (0-791) of a row of the one-hot EPLD
// (rows 0-79, the extra row 80, the user-code row 81 with a = 0-31), or
// kNoFuse218. Lane q = a / 99 holds fuse lane 7 - q. The user code rides in
// row 79 only when programming.
std::int64_t OneHotFuse266(int a, int row, bool program);

}  // namespace fennick
