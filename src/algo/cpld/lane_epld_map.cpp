#include "algo/cpld/lane_epld_map.h"

#include <algorithm>

namespace fennick {
namespace {

constexpr std::uint32_t kCellBase = 6472;  // + n x 14 + row: the sixteen cells of rows 66-79
constexpr std::uint32_t kCfgBase = 6534;   // + offset: the configuration cells
constexpr int kCellRowStep = 14;
constexpr std::array<int, 4> kCfgRows = {69, 73, 75, 77};

int IndexOf(std::span<const int> list, int v) {
    const auto it = std::find(list.begin(), list.end(), v);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

const std::array<int, 16> ProgCols_218 = {14, 15, 25, 26, 36, 37, 47, 48, 58, 59, 69, 70, 80, 81, 91, 92};
const std::array<int, 16> ReadCols_218 = {14, 19, 25, 30, 36, 41, 47, 52, 58, 63, 69, 74, 80, 85, 91, 96};
const std::array<int, 4> CfgBitOfs_218 = {1, 2, 0, 3};

std::int64_t LaneFuse(int lane, int row, int column, bool program, std::span<const int, 4> cfgOfs) {
    if (lane < 0 || lane >= kLanes218 || row < 0 || row >= kRows218 || column < 0 || column >= kColumns218)
        return kNoFuse218;
    const std::int64_t base = static_cast<std::int64_t>(lane) * kLaneFuses218;
    if (row < kFullRows218) return base + column * kFullRows218 + row;
    if (column == 0) {
        const int m = IndexOf(kCfgRows, row);
        return m < 0 ? kNoFuse218 : base + kCfgBase + cfgOfs[static_cast<std::size_t>(m)];
    }
    const int n = IndexOf(program ? ProgCols_218 : ReadCols_218, column);
    return n < 0 ? kNoFuse218 : base + kCellBase + n * kCellRowStep + row;
}

std::int64_t OneHotFuse266(int a, int row, bool program) {
    static constexpr std::array<int, 4> kRowOrder = {0, 1, 2, 3};
    if (row == kUserCodeRow266) return a >= 0 && a < kUserBits266 ? kUserFuse266 + a : kNoFuse218;
    if (a < 0 || a >= kDataBits266) return kNoFuse218;
    const int c = a % kColumns218, q = a / kColumns218;
    if (row == kExtraRow266) {
        // Per lane: column 98, then eight cells at columns 9, 20, ..., 86 in
        // falling fuse order.
        if (c == 98) return kExtraFuse266 + 1 + q * 9;
        if (c < 9 || (c - 9) % 11 != 0) return kNoFuse218;
        const int p = (c - 9) / 11;
        if (p > 7) return kNoFuse218;  // column 97
        return kExtraFuse266 + 2 + q * 9 + (7 - p);
    }
    if (row == kRows218 - 1) {
        if (a == 594) return kExtraFuse266;
        if (program) {
            if (a >= 1 && a <= 8) return 59015 + a;
            if (a >= 298 && a <= 305) return 59313 - a;
            if (a >= 397 && a <= 404) return 58603 + a;
            if (a >= 694 && a <= 701) return 59725 - a;
        }
    }
    return LaneFuse(kLanes218 - 1 - q, row, c, program, kRowOrder);
}

}  // namespace fennick
