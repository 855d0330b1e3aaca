#include "algo/parallel/intel_block_tables.h"

#include <algorithm>
#include <iterator>

#include "hw/sector_layout.h"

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

std::optional<std::vector<std::uint32_t>> Blk26Tbl(int subAlgo) {
    if (subAlgo < 0 || subAlgo > 11) return std::nullopt;
    return BootBlockTbl(subAlgo);
}

std::optional<BlockStartRow> BlockStartTbl(int subAlgo) {
    const SectorLayout* l = SectorLayoutOf(subAlgo);
    if (!l) return std::nullopt;
    BlockStartRow row;
    std::uint64_t a = 0;
    for (const SectorRun& r : l->sectors) {
        if (r.count == 0) break;
        for (std::uint32_t i = 0; i < r.count; ++i) {
            row.start.push_back(static_cast<std::uint32_t>(a >> 12));
            a += r.size;
        }
    }
    if (row.start.empty()) return std::nullopt;
    row.count = static_cast<int>(row.start.size());
    row.start.push_back(static_cast<std::uint32_t>(a >> 12));
    return row;
}

int IntelBlockLayout::BlockSize() const {
    int n = 0;
    for (const IntelBlockRun& r : runs) n += r.count;
    return n;
}

std::uint32_t IntelBlockLayout::Start(int block) const {
    std::uint32_t a = 0;
    for (const IntelBlockRun& r : runs) {
        if (block < r.count) return a + static_cast<std::uint32_t>(block) * r.cells;
        a += static_cast<std::uint32_t>(r.count) * r.cells;
        block -= r.count;
    }
    return a;
}

std::uint32_t IntelBlockLayout::Size(int block) const {
    for (const IntelBlockRun& r : runs) {
        if (block < r.count) return r.cells;
        block -= r.count;
    }
    return runs.empty() ? 0 : runs.back().cells;
}

int IntelBlockLayout::BlockAt(std::uint32_t cell) const {
    int n = 0;
    std::uint64_t a = 0;
    for (const IntelBlockRun& r : runs) {
        const std::uint64_t end = a + static_cast<std::uint64_t>(r.count) * r.cells;
        if (cell < end) return n + static_cast<int>((cell - a) / r.cells);
        a = end;
        n += r.count;
    }
    return n;
}

std::uint32_t IntelBlockLayout::SizeAt(std::uint32_t cell) const { return Size(std::min(BlockAt(cell), BlockSize() - 1)); }

namespace {

constexpr std::uint32_t k4KWords = 0x1000, k16KWords = 0x4000, k32KWords = 0x8000, k64KWords = 0x10000;
constexpr std::uint32_t kFlagSmallTop = 0x500;

// Block counts by sub-algorithm.
struct EfpRow {
    int subAlgo;
    int blocks;
};
constexpr EfpRow kEfpRows[] = {{0, 135},   {1, 135},   {2, 71},    {3, 71},    {4, 263},   {5, 263},
                               {10, 67},   {11, 67},   {12, 131},  {13, 131},  {14, 259},  {15, 259},
                               {100, 128}, {101, 259}, {102, 259}, {103, 1027}, {104, 515}, {105, 1024}};

IntelBlockLayout SmallBottom(int blocks, int small, std::uint32_t smallCells, std::uint32_t bigCells) {
    return {{{small, smallCells}, {blocks - small, bigCells}}};
}
IntelBlockLayout SmallTop(int blocks, int small, std::uint32_t smallCells, std::uint32_t bigCells) {
    return {{{blocks - small, bigCells}, {small, smallCells}}};
}

}  // namespace

std::optional<IntelBlockLayout> EfpBlockTbl(int subAlgo, std::uint32_t devFlags) {
    const EfpRow* row = nullptr;
    for (const EfpRow& r : kEfpRows)
        if (r.subAlgo == subAlgo) row = &r;
    if (!row) return std::nullopt;
    const int n = row->blocks;
    const bool odd = subAlgo % 2 != 0;
    if (subAlgo == 100 || subAlgo == 105) return IntelBlockLayout{{{n, k64KWords}}};
    if (subAlgo == 101) return SmallBottom(n, 4, k16KWords, k64KWords);
    if (subAlgo >= 102) return SmallTop(n, 4, k16KWords, k64KWords);
    if (!odd && (devFlags & kFlagSmallTop)) return SmallTop(n, 4, k16KWords, k64KWords);
    if (subAlgo < 10) return odd ? SmallTop(n, 8, k4KWords, k32KWords) : SmallBottom(n, 8, k4KWords, k32KWords);
    return odd ? SmallTop(n, 4, k16KWords, k64KWords) : SmallBottom(n, 4, k16KWords, k64KWords);
}

namespace {
constexpr std::uint32_t kSmallBlockWords = 0x1000, kMainBlockWords = 0x8000;
constexpr Blk91Row kBlk91Rows[] = {
    {{71, 71}, {0, 0}, {7, 7}},     {{135, 135}, {0, 127}, {7, 134}}, {{135, 71}, {0, 63}, {7, 70}},
    {{135, 135}, {127, 0}, {134, 7}}, {{71, 71}, {0, 63}, {7, 70}},   {{263, 263}, {0, 255}, {7, 262}},
};
}  // namespace

std::uint32_t Blk91Row::BlockWords(int die, int j) const {
    const auto d = static_cast<std::size_t>(die);
    return j >= smallFirst[d] && j <= smallLast[d] ? kSmallBlockWords : kMainBlockWords;
}

std::optional<Blk91Row> Blk91Tbl(int subAlgo1) {
    if (subAlgo1 < 0 || subAlgo1 >= static_cast<int>(std::size(kBlk91Rows))) return std::nullopt;
    return kBlk91Rows[subAlgo1];
}

}  // namespace fennick
