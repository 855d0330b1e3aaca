// An EPROM-cell EPLD that multiplexes address and data on shared pins under
// two mode pins and one strobe: an 8-bit set-up pattern opens one half of
// the array, an address selects a cell, and a 7-lane word is written or
// read on the same column pins. A 2-bit identifier, read at 5.0 V and, when
// it does not answer there, at 4.5 V, fixes the supplies for the whole
// operation. No erase (the part is erased by ultraviolet light).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fennick {

inline constexpr int kAlgoModeEpld259 = 259;
inline constexpr std::uint32_t kModeEpldFuses = 13713;

int RdModeEpld_259(int type);
int PgmModeEpld_259();
int SecModeEpld_259();

// One walked cell: the set-up pattern (1 or 2), its address, the fuse of
// each lane (-1 unused) and the lanes compared when it is programmed.
struct ModeEpldCell {
    int section = 0;
    int pattern = 1;
    int row = 0, column = 0;
    std::array<std::int32_t, 7> fuse{};
    std::uint16_t mask = 0;
};
// Every cell in walk order (the security cell not included).
std::vector<ModeEpldCell> ModeEpldCells();

void RegisterModeEpld();

}  // namespace fennick
