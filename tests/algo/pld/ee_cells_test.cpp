// The electrically erasable PLDs programmed one cell at a time, on simulated
// programmers with the cell model in the socket: a JEDEC file to the chip and
// back, security and the erase that frees it, a stuck cell at its fuse, the
// user's break, a package without a pin map, and the fuse maps themselves.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "algo/pld/ee_row_column_pld.h"
#include "algo/pld/pa_arrays.h"
#include "algo/pld/pld_bench.h"
#include "buffer/data_files.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

// ---- The maps: every fuse once, in range ----

struct MapCase {
    const char* name;
    int algo, subAlgo1;
    std::uint32_t fuses;
};

std::span<const EeSection> SectionsOf(const MapCase& m) {
    return m.algo >= 204 ? PaSections(m.algo) : EeRowColumnSections(m.algo, m.subAlgo1);
}

TEST(EeCellMaps, EveryMapCoversItsFusesOnceWithCellsApart) {
    const MapCase cases[] = {{"202 deep", 202, 1, 5873}, {"202", 202, 0, 5828},     {"201", 201, 0, 4088},
                             {"203", 203, 0, 4166},      {"PA7024", 204, 0, 14088}, {"PA7128", 205, 0, 8488},
                             {"PA7140", 206, 0, 22103}};
    for (const MapCase& m : cases) {
        std::vector<int> seen(m.fuses, 0);
        std::map<std::tuple<int, int, int>, int> cells;
        int outside = 0;
        for (const EeSection& s : SectionsOf(m))
            for (int r = s.row0; r < s.rowEnd; ++r)
                for (int c = s.col0; c < s.colEnd; ++c) {
                    const EeCell e = s.at(r, c);
                    ++cells[{e.plane, e.rowCode, e.colCode}];
                }
        EeForEachFuse(SectionsOf(m), [&](std::int32_t n, const EeCell&) {
            if (n < 0 || static_cast<std::uint32_t>(n) >= m.fuses)
                ++outside;
            else
                ++seen[static_cast<std::size_t>(n)];
        });
        EXPECT_EQ(outside, 0) << m.name;
        for (std::uint32_t n = 0; n < m.fuses; ++n) ASSERT_EQ(seen[n], 1) << m.name << " fuse " << n;
        for (const auto& [at, count] : cells)
            EXPECT_EQ(count, 1) << m.name << " cell row " << std::get<1>(at) << " column " << std::get<2>(at);
    }
}

// Cell of a fuse: codes and bit, worked by hand from the cell tables.
struct Position {
    int algo, subAlgo1;
    std::int32_t fuse;
    int plane, rowCode, colCode, bit;
};

TEST(EeCellMaps, LiteralPositions) {
    const Position cases[] = {
        {202, 1, 5632 + 44 * 3 + 7, 0, 16, 7, 3},  // the short array row
        {202, 1, 5808 + 4 * 2 + 3, 0, 19, 44, 6},  // deep configuration
        {202, 0, 5809 + 2 * 9, 0, 26, 44, 2},
        {202, 1, 5849 + 8 * 2, 0, 31, 63, 7},
        {201, 0, 44 * (34 + 1) + 5, 0, 5, 5, 7},  // row 5 (mask C0h): its second term on bit 7
        {201, 0, 44 * 88 + 43, 0, 16, 43, 0},     // last row (mask 0Fh)
        {203, 0, 4032 + 20, 0, 16, 24, 4},        // column 20 has code 24
        {203, 0, 4101, 0, 27, 44, 4},
        {204, 0, 168 * 16 + 3, 0, 5, 3, 0},          // TermStart 16 at row 5
        {204, 0, 168 * 10 + 124 + 2, 0, 5, 138, 3},  // row 5: fuse 2 on bit 3
        {204, 0, 168 * 10 + 160, 0, 0, 138, 7},      // rows 6..10 reversed
        {204, 0, 13784 + 8 * 7 + 1, 0, 6, 214, 0},   // BitOrd row 1
        {204, 0, 14024 + 8 * 5, 0, 6, 208, 7},
        {205, 0, 8475, 0, 4, 196, 0},
        {205, 0, 8292, 0, 4, 196, 4},
        {205, 0, 8479, 0, 0, 255, 0},
        {205, 0, 8487, 0, 0, 197, 3},
        {205, 0, 126 * 3 + 77, 0, 1, 131, 5},
        {206, 0, 248 + 176 * 3 + 9, 0, 0, 9, 5},
        {206, 0, 372 + 176 * 2 + 8 * 6 + 3, 1, 6, 57, 3},  // section 1 columns run backwards
        {206, 0, 21740 + 4 + 1, 3, 0, 13, 1},
        {206, 0, 21783 + 13 * 23 + 4, 3, 1, 0x77, 4},
        {206, 0, 22102, 3, 0, 17, 7},
    };
    for (const Position& p : cases) {
        const MapCase m{"", p.algo, p.subAlgo1, 0};
        bool found = false;
        EeForEachFuse(SectionsOf(m), [&](std::int32_t n, const EeCell& e) {
            if (n != p.fuse) return;
            found = true;
            EXPECT_EQ(e.plane, p.plane) << p.algo << " fuse " << n;
            EXPECT_EQ(e.rowCode, p.rowCode) << p.algo << " fuse " << n;
            EXPECT_EQ(e.colCode, p.colCode) << p.algo << " fuse " << n;
            int bit = -1;
            for (int i = 0; i < 8; ++i)
                if (e.fuse[static_cast<std::size_t>(i)] == n) bit = i;
            EXPECT_EQ(bit, p.bit) << p.algo << " fuse " << n;
        });
        EXPECT_TRUE(found) << p.algo << " fuse " << p.fuse;
    }
}

// ---- On the simulated programmer ----

class EeCellBench : public PldBench {
protected:
    static int Pattern(std::uint32_t n, int seed) { return SeededFuse(n, seed); }

    std::string WriteJedec(int seed) { return WriteJedecOf([seed](std::uint32_t n) { return Pattern(n, seed); }); }
    // The cell of a fuse on the chip's address lines.
    static std::uint32_t CellAddress(int algo, std::int32_t fuse) {
        std::uint32_t at = 0;
        const MapCase m{"", algo, SubAlgo1, 0};
        EeForEachFuse(SectionsOf(m), [&](std::int32_t n, const EeCell& e) {
            if (n != fuse) return;
            const bool pa = algo >= 204;
            const int colBits = pa ? (algo == 206 ? 7 : 8) : 6;
            at = static_cast<std::uint32_t>(e.colCode | (e.rowCode << colBits) | (e.plane << (colBits + 4)));
        });
        return at;
    }
};

struct ChipCase {
    const char* device;
    int model;
};

// The maps written out from their cell tables, apart from the records'
// sections: for each cell (its address on the chip's address lines) the fuse
// of each bit, or kBit0/kBit1 where the bit carries none and is written 0/1.
constexpr std::int32_t kBit0 = -1, kBit1 = -2, kAnyBit = -3;
using CellLayout = std::map<std::uint32_t, std::array<std::int32_t, 8>>;

struct LayoutCells {
    CellLayout cells;
    int colBits = 6, rowBits = 5;
    std::int32_t fill = kBit0;  // what a bit without a fuse holds
    std::array<std::int32_t, 8>& operator()(int plane, int row, int col) {
        const auto at = static_cast<std::uint32_t>(col | row << colBits | plane << (colBits + rowBits));
        auto [it, added] = cells.try_emplace(at);
        if (added) it->second.fill(fill);
        return it->second;
    }
    std::array<std::int32_t, 8>& operator()(int row, int col) { return (*this)(0, row, col); }
};

CellLayout Layout202(bool deep) {
    LayoutCells cell;
    for (int r = 0; r <= 16; ++r)
        for (int c = 0; c < 44; ++c)
            for (int i = 0; i < (r < 16 ? 8 : 4); ++i)
                cell(r, c)[static_cast<std::size_t>(i)] = r < 16 ? 352 * r + 44 * i + c : 5632 + 44 * i + c;
    for (int r = 0; r < 10; ++r)
        for (int k = 0; k < (deep ? 4 : 2); ++k)
            cell(r + 17, 44)[static_cast<std::size_t>(2 * k)] = 5808 + (deep ? 4 : 2) * r + k;
    if (!deep) return cell.cells;
    cell(28, 44)[0] = 5848;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 8; ++i) cell(r + 29, 63)[static_cast<std::size_t>(7 - i)] = 5849 + 8 * r + i;
    return cell.cells;
}

// Rows of uneven length: the set bits of each row's mask carry its terms in
// turn. Row codes 7 and 9 carry no fuse; the record writes them 00h with the
// latch low before the map, and what a part keeps of that is not compared.
CellLayout Layout201() {
    constexpr int kRowCode[15] = {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16};
    constexpr std::uint8_t kMask[15] = {0xFF, 0xFF, 0xFC, 0xFC, 0xFC, 0xC0, 0xFF, 0xFF,
                                        0xFF, 0xF0, 0xFC, 0xF0, 0xFF, 0xFC, 0x0F};
    constexpr int kStart[15] = {0, 8, 16, 22, 28, 34, 36, 44, 52, 60, 64, 70, 74, 82, 88};
    LayoutCells cell;
    for (int c = 0; c < 44; ++c) cell(7, c).fill(kAnyBit), cell(9, c).fill(kAnyBit);
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 44; ++c) {
            int n = 0;
            for (int i = 0; i < 8; ++i)
                if ((kMask[r] >> i) & 1) cell(kRowCode[r], c)[static_cast<std::size_t>(i)] = 44 * (kStart[r] + n++) + c;
        }
    for (int r = 0; r < 10; ++r)
        for (int k = 0; k < 4; ++k) cell(r + 17, 44)[static_cast<std::size_t>(2 * k)] = 4048 + 4 * r + k;
    return cell.cells;
}

CellLayout Layout203() {
    constexpr int kColCode[36] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 20, 21,
                                  18, 19, 24, 25, 22, 23, 28, 29, 26, 27, 32, 33, 30, 31, 36, 37, 40, 41};
    LayoutCells cell;
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 36; ++c) {
            auto& bits = cell(r < 14 ? r : 16, kColCode[c]);
            if (r < 14)
                for (int i = 0; i < (r < 13 ? 8 : 7); ++i) bits[static_cast<std::size_t>(i)] = 288 * r + 36 * i + c;
            else
                bits[3] = 3996 + c, bits[4] = 4032 + c;
        }
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 4; ++k) cell(r + 17, 44)[static_cast<std::size_t>(2 * k)] = 4068 + 4 * r + k;
    auto& s2 = cell(27, 44);
    s2[0] = kBit1, s2[2] = 4100, s2[4] = 4101;
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i) cell(r + 17, 63)[static_cast<std::size_t>(i)] = 4102 + 8 * r + i;
    return cell.cells;
}

CellLayout LayoutPa7024() {
    constexpr int kTermStart[10] = {0, 8, 24, 32, 40, 16, 48, 56, 64, 72};
    constexpr int kSec1Col[11] = {84, 92, 100, 108, 116, 124, 128, 136, 144, 152, 160};
    constexpr int kSec1Row[11] = {6, 7, 8, 9, 10, 5, 4, 3, 2, 1, 0};
    constexpr int kSec4Row[8] = {0, 1, 2, 3, 4, 6, 7, 8};
    constexpr int kBitOrd[3][8] = {{0, 1, 2, 3, 4, 5, 6, 7}, {3, 0, 1, 2, 7, 4, 5, 6}, {1, 0, 2, 3, 5, 4, 6, 7}};
    LayoutCells cell{{}, 8, 4, kBit1};
    for (int r = 0; r <= 10; ++r)
        for (int c = 0; c < 84; ++c)
            for (int i = 0; i < (r < 10 ? 8 : 4); ++i)
                cell(r, c)[static_cast<std::size_t>(i)] = r < 10 ? 168 * (kTermStart[r] + i) + c : 13440 + 84 * i + c;
    for (int r = 0; r <= 10; ++r)
        for (int c = 0; c < 80; ++c) {
            auto& bits = cell(kSec1Row[r], c + 128);
            if (r == 5) {
                for (int i = 0; i < 4; ++i) bits[static_cast<std::size_t>(i < 2 ? i : 5 - i)] = 168 * c + 124 + i;
                continue;
            }
            for (int i = 0; i < 8; ++i) bits[static_cast<std::size_t>(r < 5 ? i : 7 - i)] = 168 * c + kSec1Col[r] + i;
        }
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 4; ++i) cell(r + 3, 213)[static_cast<std::size_t>(i)] = 13776 + 4 * r + i;
    for (int r = 0; r < 30; ++r)
        for (int i = 0; i < 8; ++i)
            cell(r % 6 + 5, r / 6 + 213)[static_cast<std::size_t>(kBitOrd[r % 3][i])] = 13784 + 8 * r + i;
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i) cell(kSec4Row[r], 208)[static_cast<std::size_t>(7 - i)] = 14024 + 8 * r + i;
    return cell.cells;
}

CellLayout LayoutPa7128() {
    LayoutCells cell{{}, 8, 4, kBit1};
    for (int r = 0; r <= 8; ++r)
        for (int c = 0; c < 76; ++c)
            for (int i = 0; i < (r < 8 ? 8 : 3); ++i)
                cell(r, c)[static_cast<std::size_t>(i)] = r < 8 ? 1008 * r + 126 * i + c : 8064 + 76 * i + c;
    for (int r = 0; r <= 6; ++r)
        for (int c = 0; c < 64; ++c) {
            auto& bits = cell(r, c + 128);
            const int t = 126 * c;
            if (r == 0)
                for (int i = 0; i < 8; ++i) bits[static_cast<std::size_t>(i)] = t + 78 + i;
            if (r == 1) {
                for (int i = 0; i < 4; ++i) bits[static_cast<std::size_t>(i)] = t + 86 + i;
                bits[4] = t + 76, bits[5] = t + 77, bits[6] = t + 90, bits[7] = t + 91;
            }
            if (r >= 2 && r <= 5)
                for (int i = 0; i < 8; ++i) bits[static_cast<std::size_t>(i)] = t + 76 + 8 * r + i;
            if (r == 6) bits[0] = t + 124, bits[1] = t + 125;
        }
    for (int r = 0; r <= 4; ++r)
        for (int c = 65; c <= 68; ++c)
            for (int i = 0; i < 8; ++i)
                cell(r, c + 128)[static_cast<std::size_t>(i)] =
                    r == 4 && c == 68 ? (i < 4 ? 8475 + i : 8292 + i - 4) : 7803 + 32 * r + 8 * c + i;
    for (int c = 65; c <= 67; ++c)
        for (int i = 0; i < 8; ++i) cell(5, c + 128)[static_cast<std::size_t>(i)] = 7779 + 8 * c + i;
    for (int i = 0; i < 8; ++i) cell(0, 255)[static_cast<std::size_t>(i)] = 8479 + i;
    auto& s3 = cell(0, 197);
    s3[0] = 8296, s3[1] = 8297, s3[2] = 8298, s3[3] = 8487;
    return cell.cells;
}

CellLayout LayoutPa7140() {
    LayoutCells cell{{}, 7, 4, kBit1};
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 124; ++c) {
            auto& bits = cell(0, r, c);
            for (int i = 0; i < 8; ++i) {
                std::int32_t n = kBit1;
                if (r == 0) n = i < 2 ? 124 * i + c : 248 + 176 * (i - 2) + c;
                if (r >= 1 && r <= 14) n = 1304 + 1408 * (r - 1) + 176 * i + c;
                if (r == 15 && i < 5) n = i < 2 ? 21016 + 176 * i + c : 21368 + 124 * (i - 2) + c;
                bits[static_cast<std::size_t>(i)] = n;
            }
        }
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 60; ++c)
            for (int i = 0; i < (r < 6 ? 8 : 4); ++i) {
                cell(1, r, 59 - c)[static_cast<std::size_t>(i)] = 372 + 176 * c + 8 * r + i;
                cell(1, r, c + 64)[static_cast<std::size_t>(i)] = 10932 + 176 * c + 8 * r + i;
            }
    for (int c = 0; c < 15; ++c) {
        auto& bits = cell(3, 0, c);
        for (int i = 0; i < (c < 12 ? 2 : c < 14 ? 4 : 3); ++i)
            bits[static_cast<std::size_t>(i)] = c < 12 ? 21751 + 2 * c + i : c < 14 ? 21740 + 4 * (c - 12) + i : 21748 + i;
    }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 24; ++c)
            for (int i = 0; i < (r == 0 ? 8 : 5); ++i)
                cell(3, r, c | 0x60)[static_cast<std::size_t>(i)] = (r == 0 ? 21775 : 21783) + 13 * c + i;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i) cell(3, 0, c + 16)[static_cast<std::size_t>(i)] = 22087 + 8 * c + i;
    return cell.cells;
}

CellLayout LayoutOf(int algo, bool deep) {
    switch (algo) {
        case 201: return Layout201();
        case 202: return Layout202(deep);
        case 203: return Layout203();
        case 204: return LayoutPa7024();
        case 205: return LayoutPa7128();
        default: return LayoutPa7140();
    }
}

class EeCellRoundTrip : public EeCellBench, public ::testing::WithParamInterface<ChipCase> {
protected:
    // Each cell of the layout holds its fuses (and its fixed value in a bit
    // without one); every other cell is left erased.
    void ExpectTheLayoutHolds() {
        const CellLayout layout = LayoutOf(static_cast<int>(CurDev.Algo), SubAlgo1 == 1);
        std::set<std::int32_t> fuses;
        int wrong = 0;
        auto differs = [&wrong](std::uint32_t at, int bit, std::int32_t n) {
            if (wrong++ == 0) ADD_FAILURE() << "cell " << at << " bit " << bit << " (fuse " << n << ")";
        };
        for (std::uint32_t at = 0; at + 1 < Chip().size(); ++at) {
            const auto it = layout.find(at);
            for (int i = 0; i < 8; ++i) {
                const std::int32_t n = it == layout.end() ? kBit1 : it->second[static_cast<std::size_t>(i)];
                if (n == kAnyBit) continue;
                if (n >= 0 && !fuses.insert(n).second) ADD_FAILURE() << "fuse " << n << " placed twice";
                const int want = n == kBit0 ? 0 : n == kBit1 ? 1 : SeededFuse(static_cast<std::uint32_t>(n), 3);
                if (((Chip()[at] >> i) & 1) != want) differs(at, i, n);
            }
        }
        EXPECT_EQ(wrong, 0) << "cells that differ from the layout (outside it: erased)";
        EXPECT_EQ(fuses.size(), Fuses());
    }
};

TEST_P(EeCellRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::string in = WriteJedec(3);
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ExpectTheLayoutHolds();
    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), Pattern(n, 3)) << "read fuse " << n;
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_NE(Chip().back(), 0xFF) << "the security cell is set";
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads 00h in every cell";
    ASSERT_EQ(Run(kCmdErase), 1);
    EXPECT_EQ(Chip().back(), 0xFF) << "erase opens it";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Devices, EeCellRoundTrip,
                         ::testing::Values(ChipCase{"PEEL22CV10A", 0}, ChipCase{"PEEL22CV10A", 8},
                                           ChipCase{"PEEL22CV10A(PLCC28)", 4}, ChipCase{"PEEL22CV10", 8},
                                           ChipCase{"PEEL20CG10A", 0}, ChipCase{"PEEL20CG10A", 8},
                                           ChipCase{"PEEL18LV8Z", 0}, ChipCase{"PEEL18LV8Z", 8}, ChipCase{"PA7024", 0},
                                           ChipCase{"PA7024", 8}, ChipCase{"PA7024(PLCC28)", 4}, ChipCase{"PA7128", 0},
                                           ChipCase{"PA7128", 8}, ChipCase{"PA7140", 0}, ChipCase{"PA7140", 8},
                                           ChipCase{"PA7140(PLCC44)", 8}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

class EeCellFaults : public EeCellBench, public ::testing::WithParamInterface<int> {};

// A cell bit that never clears: the part that reads back while programming
// fails there, the other at the verify that follows the program.
TEST_P(EeCellFaults, AStuckCellIsReportedAtItsFuse) {
    struct Stuck {
        const char* device;
        std::int32_t fuse;
        std::int32_t failAddr;
    };
    // The programmable array reports the last fuse of the cell (bit 7: term
    // 24 + 7; in a cell whose bits run against its fuses, the fuse on bit 0),
    // the other part the fuse itself.
    for (const Stuck& c : {Stuck{"PEEL22CV10A", 352 * 3 + 44 * 5 + 9, 352 * 3 + 44 * 5 + 9},
                           Stuck{"PA7024", 168 * 24 + 17, 168 * 31 + 17},
                           Stuck{"PA7024", 14024 + 8 * 2 + 1, 14024 + 8 * 2 + 7}}) {
        SCOPED_TRACE(c.device);
        Attach(c.device, GetParam());
        FillMap(1);
        SetBufBit(static_cast<std::uint32_t>(c.fuse), 0);
        ASSERT_EQ(Run(kCmdErase), 1);
        const std::uint32_t cell = CellAddress(CurDev.Algo, c.fuse);
        int bit = 0;
        EeForEachFuse(CurDev.Algo >= 204 ? PaSections(CurDev.Algo) : EeRowColumnSections(CurDev.Algo, SubAlgo1),
                      [&](std::int32_t n, const EeCell& e) {
                          if (n == c.fuse)
                              for (int i = 0; i < 8; ++i)
                                  if (e.fuse[static_cast<std::size_t>(i)] == n) bit = i;
                      });
        faults->stuckBitAddr = cell;
        faults->stuckBitMask = static_cast<std::uint8_t>(1u << bit);
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.FailAddr, static_cast<std::uint32_t>(c.failAddr));
        faults->stuckBitMask = 0;
    }
}

TEST_P(EeCellFaults, AnAbortStopsTheWalkAndAReadChangesOnlyWhatItRead) {
    using AbortAt = EscAtPercent;
    for (const char* device : {"PEEL22CV10A", "PA7140"}) {
        SCOPED_TRACE(device);
        Attach(device, GetParam());
        ASSERT_EQ(Run(kCmdErase), 1);
        FillMap(0);
        {
            AbortAt esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(Chip()[CellAddress(CurDev.Algo, static_cast<std::int32_t>(Fuses() - 1))], 0xFF)
            << "the last cell had no pulse";
        FillMap(1);
        {
            AbortAt esc(30);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        }
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "an aborted walk stored nothing";
    }
}

TEST_P(EeCellFaults, APackageWithoutAPinMapIsRefusedUnpowered) {
    for (const char* device : {"PEEL22CV10A", "PA7024", "PA7140"}) {
        SCOPED_TRACE(device);
        Attach(device, GetParam());
        FillMap(0);
        CurDev.PinStyle = 4;  // a 20-pin package: no map for these parts
        trace->Clear();
        for (int cmd : {kCmdProgram, kCmdRead, kCmdErase, kCmdSecurity}) EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }
}

// The two families share the cell bus but keep their own steps: the row and
// column parts write every cell, their bits without a fuse as 0; the arrays
// skip every cell whose byte is FFh, so an all-ones map gives no pulse.
TEST_P(EeCellFaults, AnAllOnesMapWritesEveryCellOfOneFamilyAndNoCellOfTheOther) {
    Attach("PEEL22CV10A", GetParam());
    ASSERT_EQ(Run(kCmdErase), 1);
    FillMap(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[(17 << 6) | 44], 0x55) << "configuration cell: bits 1, 3, 5, 7 carry no fuse";
    EXPECT_EQ(Chip()[(31 << 6) | 63], 0xFF);

    Attach("PA7128", GetParam());
    ASSERT_EQ(Run(kCmdErase), 1);
    Chip()[(3 << 8) | 10] = 0x00;  // a cell that a pulse would show
    FillMap(1);
    ASSERT_EQ(Run(kCmdProgram), -1) << "the verify after the program reads the cell";
    EXPECT_EQ(Chip()[(3 << 8) | 10], 0x00) << "no cell was written";
}

INSTANTIATE_TEST_SUITE_P(Models, EeCellFaults, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
