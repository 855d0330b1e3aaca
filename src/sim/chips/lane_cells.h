// EPROM-cell and one-time logic arrays in their parallel programming mode:
// address pins select a cell of up to sixteen lanes (an address pin lifted to
// the high voltage counts as one more address bit), the lanes show on the
// data pins while the read strobe is low, and a programming pulse programs
// every lane whose data pin is driven high. A programmed lane never returns
// to blank. Cells are kept by key (address code, then one bit a select pin
// at the high voltage) and lane; a fault's stuck bit names a key and its
// lane mask.
#pragma once

#include <cstdint>

namespace fennick::sim {

// The cell a key and a lane stand for, as the PalCellsChip calls count them.
inline constexpr std::uint32_t LaneCellId(std::uint32_t key, int lane) {
    return key * 16 + static_cast<std::uint32_t>(lane);
}
// A key from the address code on the address pins and the select pins at
// the high voltage (bit i: select pin i of the part's list).
inline constexpr std::uint32_t LaneCellKey(std::uint32_t address, unsigned selects, int addressBits) {
    return address | (selects << addressBits);
}

}  // namespace fennick::sim
