// Erase-block layouts of the firmware-hub and LPC flash parts, one row per
// SubAlgo1: regions of equal blocks from address 0 up, in units of 256
// bytes. The families of every transport share the rows.
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

struct FwhRegion {
    int count = 0;
    std::uint32_t units = 0;  // block size in 256-byte units
};

// The regions of a row; empty for a row without blocks (or past the table).
std::vector<FwhRegion> FwhBlockTbl(int row);

// The start of block i of a row: the sum of the sizes of the blocks before
// it, region by region; an index past the last region gives the regions' end.
std::uint32_t FwhBlockAddr(int i, int row);

// The start of every block of a row that begins below the device's end. A
// row whose block count is one more than its regions hold has its last block
// where the regions end: inside the part (the top boot block of rows 30 to
// 32), or at the part's end, where it is left out.
std::vector<std::uint32_t> FwhBlockStarts(int row, std::uint32_t deviceBytes);

}  // namespace fennick
