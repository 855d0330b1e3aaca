#include "algo/parallel/intel_block_tables.h"

namespace fennick {
namespace {

// Eight 4 K parameter blocks below 32 K main blocks (bottom), or above them
// (top), for a part of that many units of 4 K.
std::vector<std::uint32_t> ParameterBlocks(std::uint32_t units, bool top) {
    std::vector<std::uint32_t> starts;
    if (!top) {
        for (std::uint32_t u = 0; u < 8; ++u) starts.push_back(u);
        for (std::uint32_t u = 8; u < units; u += 8) starts.push_back(u);
    } else {
        for (std::uint32_t u = 0; u + 8 <= units; u += 8) starts.push_back(u);
        for (std::uint32_t u = units - 7; u < units; ++u) starts.push_back(u);
    }
    return starts;
}

}  // namespace

std::optional<std::vector<std::uint32_t>> BootBlockTbl(int row) {
    switch (row) {
        case 0:
        case 1:
            return ParameterBlocks(0x40, row == 1);
        case 2:
        case 3:
            return ParameterBlocks(0x80, row == 3);
        case 4:
        case 5:
            return ParameterBlocks(0x100, row == 5);
        case 6:
        case 7:
            return ParameterBlocks(0x200, row == 7);
        case 8:  // 8 K boot, two 4 K parameter blocks, 48 K, then 64 K main blocks
            return std::vector<std::uint32_t>{0, 2, 3, 4, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
        case 9:
            return std::vector<std::uint32_t>{0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x7C, 0x7D, 0x7E};
        case 10:
        case 11:
            return ParameterBlocks(0x400, row == 11);
        default:
            // Rows 12 to 25 of the sub-algorithm range are not known.
            return std::nullopt;
    }
}

}  // namespace fennick
