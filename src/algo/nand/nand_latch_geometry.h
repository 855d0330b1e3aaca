// Geometry of the generic NAND record of the parallel-port programmers: the
// five fixed geometries chosen by the sub-algorithm, and the address cycles
// of a page or a block under each. Pure: nothing here touches the bus.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fennick {

struct NandLatchGeom {
    int page = 0;           // data bytes a page
    int spare = 0;          // spare bytes a page
    int pagesPerBlock = 0;
    int blocks = 0;
    int cycles = 0;         // address cycles of a page address
    bool largePage() const { return page >= 2048; }
    std::uint32_t BlockBytes() const { return static_cast<std::uint32_t>(page) * static_cast<std::uint32_t>(pagesPerBlock); }
    // Bytes a page moves between chip and buffer: the data, or the data and the spare.
    int TransferBytes(bool withSpare) const { return withSpare ? page + spare : page; }
};

// The geometry of a sub-algorithm; nothing for 0 to 3 (no geometry) and
// for values past the table.
std::optional<NandLatchGeom> NandLatchGeomOf(int subAlgo);

// The cycles of a page address (column, then row). Small pages: the byte
// address A = block x block bytes + page x page bytes gives A, A >> 9,
// A >> 17 and, with four cycles, A >> 25. Large pages: two column cycles
// (spareColumn moves them to the spare area, in words on a 16-bit part)
// and two row cycles of the page number.
std::vector<std::uint8_t> NandPageCycles(const NandLatchGeom& g, int block, int page, bool spare, bool wide);
// The row cycles of a block erase.
std::vector<std::uint8_t> NandBlockCycles(const NandLatchGeom& g, int block);

}  // namespace fennick
