#include "algo/parallel/fwh_block_table.h"

namespace fennick {
namespace {

constexpr std::uint32_t k4K = 16, k8K = 32, k12K = 48, k16K = 64, k32K = 128, k64K = 256;

struct Row {
    int row;
    std::vector<FwhRegion> regions;
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {5, {{7, k64K}, {2, k12K}, {2, k4K}, {2, k16K}}},
        {6, {{2, k16K}, {2, k4K}, {2, k12K}, {7, k64K}}},
        {8, {{7, k64K}, {1, k32K}, {1, k16K}, {1, k8K}, {2, k4K}}},
        {9, {{2, k4K}, {1, k8K}, {1, k16K}, {1, k32K}, {7, k64K}}},
        {10, {{3, k4K}, {1, k8K}, {1, k16K}, {1, k32K}, {2, k64K}}},
        {11, {{2, k64K}, {1, k32K}, {1, k16K}, {1, k8K}, {3, k4K}}},
        {12, {{3, k32K}, {1, k16K}, {1, k8K}, {2, k4K}}},
        {13, {{2, k4K}, {1, k8K}, {1, k16K}, {3, k32K}}},
        {16, {{15, k64K}, {1, k32K}, {1, k16K}, {1, k8K}, {2, k4K}}},
        {17, {{2, k4K}, {1, k8K}, {1, k16K}, {1, k32K}, {15, k64K}}},
        {18, {{31, k64K}, {1, k32K}, {1, k16K}, {1, k8K}, {2, k4K}}},
        {19, {{2, k4K}, {1, k8K}, {1, k16K}, {1, k32K}, {31, k64K}}},
        {30, {{7, k64K}, {1, k32K}, {2, k8K}}},
        {31, {{15, k64K}, {1, k32K}, {2, k8K}}},
        {32, {{31, k64K}, {1, k32K}, {2, k8K}}},
        {33, {{7, k64K}, {1, k32K}, {2, k8K}, {1, k16K}}},
    };
    return rows;
}

}  // namespace

std::vector<FwhRegion> FwhBlockTbl(int row) {
    for (const Row& r : Rows())
        if (r.row == row) return r.regions;
    return {};
}

std::vector<std::uint32_t> FwhBlockStarts(int row, std::uint32_t deviceBytes) {
    std::vector<std::uint32_t> starts;
    std::uint64_t a = 0;
    for (const FwhRegion& g : FwhBlockTbl(row))
        for (int i = 0; i < g.count; ++i) {
            if (a >= deviceBytes) return starts;
            starts.push_back(static_cast<std::uint32_t>(a));
            a += std::uint64_t{g.units} * 256;
        }
    return starts;
}

}  // namespace fennick
