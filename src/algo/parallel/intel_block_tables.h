// Block lists of the Intel-command flash families: per sub-algorithm the
// start of every block of a boot-block part in units of 4096 cells (words on
// a word-wide part; a byte-wide part doubles them), and the layouts of the
// parts programmed in their factory modes as runs of equal blocks. The
// bus-engine and USB families of these parts share the rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace fennick {

// The block starts of a row, or none for a row the table does not have.
std::optional<std::vector<std::uint32_t>> BootBlockTbl(int row);

// The boot-block parts with block protection bits: rows 0 to 11 by
// sub-algorithm, the same blocks as the rows of BootBlockTbl.
std::optional<std::vector<std::uint32_t>> Blk26Tbl(int subAlgo);

// The blocks of a part with lockable blocks, by sub-algorithm, taken from the
// sector layouts: each block's start in units of 4096 cells, then the end.
struct BlockStartRow {
    int count = 0;                     // blocks
    std::vector<std::uint32_t> start;  // count + 1 entries, the last one the end
};
// None for a sub-algorithm without a sector layout.
std::optional<BlockStartRow> BlockStartTbl(int subAlgo);

// A part's blocks from address 0 up, as runs of equal blocks. Every block
// starts on a multiple of its size.
struct IntelBlockRun {
    int count = 0;
    std::uint32_t cells = 0;
};
struct IntelBlockLayout {
    std::vector<IntelBlockRun> runs;

    int BlockSize() const;  // the number of blocks
    std::uint32_t Start(int block) const;
    std::uint32_t Size(int block) const;
    // The block that holds a cell; the count for a cell past the last block.
    int BlockAt(std::uint32_t cell) const;
    // The size of the block that holds a cell (that of the last block past it).
    std::uint32_t SizeAt(std::uint32_t cell) const;
};

// The layout of the factory-programmed parts by sub-algorithm (the device
// flags 0x500 turn the even rows below 15 into four 16 K-word blocks at the
// top); none for a sub-algorithm the table does not have.
std::optional<IntelBlockLayout> EfpBlockTbl(int subAlgo, std::uint32_t devFlags);

// The two-die parts: per sub-algorithm the blocks of each die and the first
// and last of its 4 K-word blocks (the others are 32 K words); blocks count
// from 0 within each die. None for a row the table does not have.
struct Blk91Row {
    std::array<int, 2> blocks;
    std::array<int, 2> smallFirst, smallLast;
    // The words of block j of a die.
    std::uint32_t BlockWords(int die, int j) const;
};
std::optional<Blk91Row> Blk91Tbl(int subAlgo1);

}  // namespace fennick
