// 3.3 V and 5 V JTAG PLDs whose array is written and read a row at a time:
// a one-hot address register selects one of 80 rows, a long data register
// carries it, and six-bit instructions load, program, erase, secure and
// read. Four variants (SubAlgo) differ in supply, data-register length,
// identifier and the fuse layout of the last rows; configuration bits sit in
// a row of their own (the JEDEC "E" field, from fuse 201000).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace fennick {

inline constexpr int kAlgoM4a = 315;
inline constexpr std::uint32_t kExtraFuse315 = 201000;
inline constexpr int kRows315 = 80;
inline constexpr int kNoFuse315 = -1;

// The fuse of data-register position i of array row r (kNoFuse315: the
// position is shifted as 1 and not read). Rows 66 to 79 hold fuses only at
// some positions.
using RowMap315 = std::int64_t (*)(int row, int position);
std::int64_t RowBits202_315(int row, int position);
std::int64_t RowBits378_315(int row, int position);

struct JtagPld315 {
    int vcc;        // 0.1 V
    int addrBits;
    int dataBits;
    const char* pattern;  // identifier, bit 31 first; X matches either value
    RowMap315 rowMap;
};
extern const std::array<JtagPld315, 4> JtagPldTbl_315;

// Positions of the configuration bits in the data register (bit n is fuse
// kExtraFuse315 + n, stored inverted). The 378-bit list starts at bit 1:
// bit 0 is row 79, position 0.
extern const std::array<int, 35> EBitPos202_315;
extern const std::array<int, 37> EBitPos378_315;

int Rd_315(int type);
int Pgm_315();
int Era_315();
int Sec_315();

void RegisterM4a();

}  // namespace fennick
