// 25L-type serial flash with quad I/O, QPI and 4-byte addressing by part name
// (algorithm 523), and the block-protection table of its devices: per
// SubAlgo the number of block-protect bits, whether the status register has
// QE, whether the top/bottom choice is a one-time configuration bit, the
// blocks of the part, the blocks each block-protect value covers, and the
// chip-erase time.
#pragma once

#include <array>
#include <cstdint>

#include "hw/hw_func.h"

namespace fennick {

inline constexpr int kAlgoS25L = 523;

struct S25LBpRow {
    std::uint8_t BpBits = 0;
    std::uint8_t QeBit = 0;
    std::uint8_t CfgTb = 0;
    std::uint16_t Blocks = 0;
    std::array<std::uint16_t, 16> BpBlocks{};
    std::uint16_t Tera = 0;  // seconds
};
inline constexpr int kS25LBpRows = 94;
// The row of a SubAlgo (an empty row outside the table).
const S25LBpRow& S25LBpTbl(int subAlgo);
// The status bits the user may set: SRWD, QE where the part has it, the BP bits.
std::uint8_t S25LStatusMask(const S25LBpRow& row);

AlgoRecord S25LRecord();

}  // namespace fennick
