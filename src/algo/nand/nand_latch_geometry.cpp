#include "algo/nand/nand_latch_geometry.h"

namespace fennick {
namespace {

struct GeomRow {
    int subAlgo;
    NandLatchGeom g;
};
constexpr GeomRow kGeometries[] = {
    {4, {512, 16, 32, 1024, 3}},
    {5, {512, 16, 32, 2048, 3}},
    {6, {512, 16, 32, 4096, 4}},
    {7, {512, 16, 32, 8192, 4}},
    // 1 Gbit with 2,048-byte pages: two column and two row cycles.
    {8, {2048, 64, 64, 1024, 4}},
};

std::uint8_t Byte(std::uint64_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

}  // namespace

std::optional<NandLatchGeom> NandLatchGeomOf(int subAlgo) {
    for (const GeomRow& r : kGeometries)
        if (r.subAlgo == subAlgo) return r.g;
    return std::nullopt;
}

std::vector<std::uint8_t> NandPageCycles(const NandLatchGeom& g, int block, int page, bool spare, bool wide) {
    const std::uint64_t row = static_cast<std::uint64_t>(block) * static_cast<std::uint64_t>(g.pagesPerBlock) +
                              static_cast<std::uint64_t>(page);
    if (g.largePage()) {
        // The column counts bus units: words on a 16-bit part.
        const std::uint32_t column = spare ? static_cast<std::uint32_t>(wide ? g.page / 2 : g.page) : 0;
        return {Byte(column), static_cast<std::uint8_t>((column >> 8) & 0x0F), Byte(row), Byte(row >> 8)};
    }
    const std::uint64_t a = row * static_cast<std::uint64_t>(g.page);
    std::vector<std::uint8_t> c = {Byte(a), Byte(a >> 9), Byte(a >> 17)};
    if (g.cycles > 3) c.push_back(Byte(a >> 25));
    return c;
}

std::vector<std::uint8_t> NandBlockCycles(const NandLatchGeom& g, int block) {
    if (g.largePage()) {
        const std::uint64_t row = static_cast<std::uint64_t>(block) * static_cast<std::uint64_t>(g.pagesPerBlock);
        return {Byte(row), Byte(row >> 8)};
    }
    const std::uint64_t a = static_cast<std::uint64_t>(block) * g.BlockBytes();
    std::vector<std::uint8_t> c = {Byte(a >> 9), Byte(a >> 17)};
    if (g.cycles > 3) c.push_back(Byte(a >> 25));
    return c;
}

}  // namespace fennick
