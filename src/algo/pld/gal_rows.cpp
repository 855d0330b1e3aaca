#include "algo/pld/gal_rows.h"

#include "buffer/device_buffer.h"

namespace fennick {
namespace {

constexpr FuseRun kA16[] = {{2128, 2159}, {2048, 2051}, {2193, 2193}, {2120, 2127},
                            {2192, 2192}, {2052, 2055}, {2160, 2191}};
constexpr FuseRun kB16[] = {{2048, 2051}, {2193, 2193}, {2120, 2123}, {2128, 2191},
                            {2124, 2127}, {2192, 2192}, {2052, 2055}};
constexpr FuseRun kA20[] = {{2640, 2671}, {2560, 2563}, {2705, 2705}, {2632, 2639},
                            {2704, 2704}, {2564, 2567}, {2672, 2703}};
constexpr FuseRun kB20[] = {{2560, 2563}, {2705, 2705}, {2632, 2635}, {2640, 2703},
                            {2636, 2639}, {2704, 2704}, {2564, 2567}};

}  // namespace

std::span<const FuseRun> GalArchRuns(GalArchOrder order) {
    switch (order) {
        case GalArchOrder::A16:
            return kA16;
        case GalArchOrder::B16:
            return kB16;
        case GalArchOrder::A20:
            return kA20;
        case GalArchOrder::B20:
            return kB20;
    }
    return kA16;
}

std::uint32_t GalArchFuse(GalArchOrder order, int bit) {
    int j = bit;
    for (const FuseRun& r : GalArchRuns(order)) {
        const int n = r.last - r.first + 1;
        if (j < n) return static_cast<std::uint32_t>(r.first + j);
        j -= n;
    }
    return 0;  // past the row: not reached for bits 0 .. 81
}

int GalRowSent(const GalClass& c, int row) { return row == c.arrayRows + 1 ? c.archRowSent : row; }

int GalRowBits(const GalClass& c, int row) { return row == c.arrayRows + 1 ? kGalArchBits : kGalRowBits; }

std::uint32_t GalRowFuse(const GalClass& c, GalArchOrder order, int row, int bit) {
    if (row < c.arrayRows) return static_cast<std::uint32_t>(row + c.termFuses * bit);
    if (row == c.uesRow) return c.uesFuse + static_cast<std::uint32_t>(bit);
    return GalArchFuse(order, bit);
}

int GalTermUsed(std::uint32_t base, const GalClass& c, int term) {
    const std::uint32_t first = base + static_cast<std::uint32_t>(term * c.termFuses);
    for (std::uint32_t f = first; f < first + static_cast<std::uint32_t>(c.termFuses); ++f)
        if (GetBufBit(f)) return 1;
    return 0;
}

}  // namespace fennick
