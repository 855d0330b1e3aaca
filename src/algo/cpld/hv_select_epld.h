// Small EPROM-cell EPLDs whose cell address is wider than their address
// pins: three row and five column pins carry the low bits, and rows 8 and
// up or columns 32 and up are reached by lifting the high row or column pin
// to the programming voltage. The read strobe is a high-voltage pin too.
// Three layouts (SubAlgo 0, 1, 2); the third checks a 4-bit identifier at
// power-up. No erase (the parts are erased by ultraviolet light).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fennick {

inline constexpr int kAlgoHvEpld258 = 258;

int RdHvEpld_258(int type);
int PgmHvEpld_258();
int SecHvEpld_258();

// One walked cell of a layout: its address as sent (row, column), the fuse
// of each lane (-1 unused) and the lanes compared when it is programmed.
struct HvEpldCell {
    int section = 0;
    int row = 0, column = 0;
    std::array<std::int32_t, 8> fuse{};
    std::uint16_t mask = 0;
    bool skippedByBlankCheck = false;
};
// Every cell of the layout in walk order (empty for a layout outside the table).
std::vector<HvEpldCell> HvEpldCells(int subAlgo);

void RegisterHvEpld();

}  // namespace fennick
