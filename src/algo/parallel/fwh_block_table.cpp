#include "algo/parallel/fwh_block_table.h"

namespace fennick {
namespace {

constexpr std::uint32_t k4K = 16, k8K = 32, k12K = 48, k16K = 64, k32K = 128, k64K = 256;

// A row states its block count beside its regions; where the count is one
// more than the regions hold, the last block starts where the regions end
// (the top boot block of the layouts whose regions stop short of it).
struct Row {
    int row;
    int blocks;
    std::vector<FwhRegion> regions;
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {5, 13, {{7, k64K}, {2, k12K}, {2, k4K}, {2, k16K}}},
        {6, 13, {{2, k16K}, {2, k4K}, {2, k12K}, {7, k64K}}},
        {8, 13, {{7, k64K}, {1, k32K}, {1, k16K}, {1, k8K}, {2, k4K}}},
        {9, 13, {{2, k4K}, {1, k8K}, {1, k16K}, {1, k32K}, {7, k64K}}},
        {10, 9, {{3, k4K}, {1, k8K}, {1, k16K}, {1, k32K}, {2, k64K}}},
        {11, 9, {{2, k64K}, {1, k32K}, {1, k16K}, {1, k8K}, {3, k4K}}},
        {12, 8, {{3, k32K}, {1, k16K}, {1, k8K}, {2, k4K}}},
        {13, 8, {{2, k4K}, {1, k8K}, {1, k16K}, {3, k32K}}},
        {16, 21, {{15, k64K}, {1, k32K}, {1, k16K}, {1, k8K}, {2, k4K}}},
        {17, 21, {{2, k4K}, {1, k8K}, {1, k16K}, {1, k32K}, {15, k64K}}},
        {18, 37, {{31, k64K}, {1, k32K}, {1, k16K}, {1, k8K}, {2, k4K}}},
        {19, 37, {{2, k4K}, {1, k8K}, {1, k16K}, {1, k32K}, {31, k64K}}},
        {30, 11, {{7, k64K}, {1, k32K}, {2, k8K}}},
        {31, 19, {{15, k64K}, {1, k32K}, {2, k8K}}},
        {32, 35, {{31, k64K}, {1, k32K}, {2, k8K}}},
        {33, 12, {{7, k64K}, {1, k32K}, {2, k8K}, {1, k16K}}},
    };
    return rows;
}

const Row* Find(int row) {
    for (const Row& r : Rows())
        if (r.row == row) return &r;
    return nullptr;
}

}  // namespace

std::vector<FwhRegion> FwhBlockTbl(int row) {
    const Row* r = Find(row);
    return r ? r->regions : std::vector<FwhRegion>{};
}

std::uint32_t FwhBlockAddr(int i, int row) {
    std::uint64_t a = 0;
    int n = 0;
    for (const FwhRegion& g : FwhBlockTbl(row))
        for (int k = 0; k < g.count; ++k, ++n) {
            if (n == i) return static_cast<std::uint32_t>(a);
            a += std::uint64_t{g.units} * 256;
        }
    return static_cast<std::uint32_t>(a);
}

std::vector<std::uint32_t> FwhBlockStarts(int row, std::uint32_t deviceBytes) {
    std::vector<std::uint32_t> starts;
    const Row* r = Find(row);
    if (!r) return starts;
    // Block n starts at the sum of the sizes of the blocks before it; the
    // block past the regions at their end.
    std::uint64_t a = 0;
    for (const FwhRegion& g : r->regions)
        for (int i = 0; i < g.count && static_cast<int>(starts.size()) < r->blocks; ++i) {
            if (a >= deviceBytes) return starts;
            starts.push_back(static_cast<std::uint32_t>(a));
            a += std::uint64_t{g.units} * 256;
        }
    if (static_cast<int>(starts.size()) < r->blocks && a < deviceBytes) starts.push_back(static_cast<std::uint32_t>(a));
    return starts;
}

}  // namespace fennick
