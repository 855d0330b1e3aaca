// The electrically erasable 20-pin PLD: its own map and the 16V8-layout map
// translated through the mode, on simulated programmers with the part's
// cell model in the socket. The maps themselves, a JEDEC file to the chip
// and back in each mode, security and the erase that frees it, stuck cells,
// the user's break, a package without pins, and the mode fuses' odd cases.
#include "algo/pld/ee20_pld.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/op_state.h"
#include "pld_bench.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kFuses200 = 2696, kFuses431 = 2194;
constexpr std::uint32_t kAc1 = 2120, kXor = 2048, kM0 = 2192, kM1 = 2193;

// ---- The maps ----

TEST(Ee20Maps, TheOwnMapCoversEveryFuseOnceInCellsApart) {
    std::vector<int> seen(kFuses200, 0);
    std::map<std::pair<int, int>, int> cells;
    for (const EeSection& s : Ee20Sections())
        for (int r = s.row0; r < s.rowEnd; ++r)
            for (int c = s.col0; c < s.colEnd; ++c) {
                const EeCell e = s.at(r, c);
                ++cells[{e.rowCode, e.colCode}];
            }
    EeForEachFuse(Ee20Sections(), [&](std::int32_t n, const EeCell&) {
        ASSERT_TRUE(n >= 0 && static_cast<std::uint32_t>(n) < kFuses200) << n;
        ++seen[static_cast<std::size_t>(n)];
    });
    for (std::uint32_t n = 0; n < kFuses200; ++n) ASSERT_EQ(seen[n], 1) << "fuse " << n;
    for (const auto& [at, count] : cells) EXPECT_EQ(count, 1) << "row " << at.first << " column " << at.second;
}

// Where a fuse sits, worked by hand from the cell tables.
struct Spot {
    int mode;                                           // -1: the part's own map
    std::vector<std::pair<std::uint32_t, int>> buffer;  // fuses set to 1 first (layout depends on them)
    std::int32_t fuse;
    int rowCode, colCode, bit;
};

bool Find(const Spot& s, int& row, int& col, int& bit) {
    bool found = false;
    auto look = [&](const EeCell& e) {
        for (int i = 0; i < 8; ++i)
            if (e.fuse[static_cast<std::size_t>(i)] == s.fuse) {
                found = true;
                row = e.rowCode;
                col = e.colCode;
                bit = i;
            }
    };
    if (s.mode < 0)
        EeForEachFuse(Ee20Sections(), [&](std::int32_t, const EeCell& e) { look(e); });
    else
        for (const P16Cell& p : P16CV8Cells(s.mode, false)) look(p.cell);
    return found;
}

class Ee20MapsOnBuffer : public PldBench {
protected:
    static void ClearMap() {
        for (std::uint32_t n = 0; n < kFuses200; ++n) SetBufBit(n, 0);
    }
};

TEST_F(Ee20MapsOnBuffer, LiteralPositions) {
    const Spot spots[] = {
        {-1, {}, 288 * 2 + 36 * 4 + 5, 6, 7, 3},  // row m 2, column 5 (code 7), term 8m + 4
        {-1, {}, 2304 + 36 * 7 + 35, 9, 34, 0},
        {-1, {}, 2592 + 10, 10, 29, 1},
        {-1, {}, 2664 + 4 * 7 + 3, 1, 37, 7},
        {0, {}, 32 * (8 * 2 + 3) + 5, 6, 11, 4},  // simple mode: term 19 of macrocell 2
        {0, {}, 2056 + 2 * 20, 10, 25, 1},        // signature: columns 21..24 skipped
        {0, {}, 2128 + 8 * 2 + 5, 6, 21, 2},
        {1, {}, 256 * 3 + 7, 9, 31, 4},          // complex mode: first term of macrocell 3 in row 9
        {1, {}, 32 * (8 * 2 + 1) + 0, 6, 5, 7},  // its second term at the top of the row
        {1, {}, 2128 + 8 * 2 + 1, 6, 33, 7},
        {2, {{kXor + 1, 1}}, 32 * 2 + 6, 8, 29, 5},   // registered: XOR(1) swaps columns 6 and 7
        {2, {}, 32 * 2 + 6, 8, 31, 5},                // and without it not
        {2, {{kAc1 + 3, 1}}, 32 * 25 + 9, 5, 15, 7},  // AC1(3): terms 25.. at the top
        {2, {{kAc1 + 3, 1}}, 256 * 3 + 9, 9, 15, 4},  // and term 24 in row 9
        {2, {}, 2056 + 2 * 31 + 1, 10, 36, 0},
    };
    for (const Spot& s : spots) {
        ClearMap();
        for (const auto& [fuse, v] : s.buffer) SetBufBit(fuse, v);
        int row = -1, col = -1, bit = -1;
        ASSERT_TRUE(Find(s, row, col, bit)) << "mode " << s.mode << " fuse " << s.fuse;
        EXPECT_EQ(std::make_tuple(row, col, bit), std::make_tuple(s.rowCode, s.colCode, s.bit))
            << "mode " << s.mode << " fuse " << s.fuse;
    }
}

// The read walk of every mode and AC1/XOR pattern holds each fuse once in
// cells apart; the program walk writes every fuse, and more than once only
// where it is meant to: the term-disable cells at four columns, the AC1
// fuses a second time in the simple and registered modes.
TEST_F(Ee20MapsOnBuffer, TheTranslatedMapCoversEveryFuseOnceInEachMode) {
    struct Pattern {
        const char* name;
        std::uint8_t ac1, xorBits;
    };
    for (const Pattern& pat : {Pattern{"none", 0x00, 0x00}, Pattern{"all", 0xFF, 0xFF}, Pattern{"AC1", 0xA5, 0x00},
                               Pattern{"XOR", 0x00, 0x3C}, Pattern{"mixed", 0x0F, 0x96}})
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(pat.name) + " mode " + std::to_string(mode));
            ClearMap();
            for (std::uint32_t r = 0; r < 8; ++r) {
                SetBufBit(kAc1 + r, (pat.ac1 >> r) & 1);
                SetBufBit(kXor + r, (pat.xorBits >> r) & 1);
            }
            std::vector<int> seen(kFuses431, 0);
            std::map<std::pair<int, int>, int> cells;
            for (const P16Cell& p : P16CV8Cells(mode, false)) {
                ++cells[{p.cell.rowCode, p.cell.colCode}];
                for (std::int32_t n : p.cell.fuse) {
                    if (n < 0) continue;
                    ASSERT_LT(static_cast<std::uint32_t>(n), kFuses431);
                    ++seen[static_cast<std::size_t>(n)];
                }
            }
            for (std::uint32_t n = 0; n < kFuses431; ++n) ASSERT_EQ(seen[n], 1) << "read fuse " << n;
            for (const auto& [at, count] : cells) EXPECT_EQ(count, 1) << "row " << at.first << " col " << at.second;

            std::fill(seen.begin(), seen.end(), 0);
            for (const P16Cell& p : P16CV8Cells(mode, true))
                for (std::int32_t n : p.cell.fuse)
                    if (n >= 0) ++seen[static_cast<std::size_t>(n)];
            for (std::uint32_t n = 0; n < kFuses431; ++n) {
                const bool ptd = n >= 2128 && n < 2192;
                const bool ac1 = n >= kAc1 && n < kAc1 + 8;
                // Term-disable cells at four columns; the AC1 fuses also in
                // the simple mode's term-disable row 8 (four columns) and in
                // the registered mode's copy cell.
                const int want = ptd ? 4 : !ac1 ? 1 : mode == 0 ? 5 : mode == 2 ? 2 : 1;
                ASSERT_EQ(seen[n], want) << "programmed fuse " << n;
            }
        }
}

// ---- The maps written out from their cell tables, apart from the records' sections ----

// For each cell (row code x 256 + column code) what each bit holds: a fuse,
// a fixed value, or nothing the tables say (not compared).
constexpr std::int32_t kBit0 = -1, kBit1 = -2, kAnyBit = -3;
using Ee20Layout = std::map<std::uint32_t, std::array<std::int32_t, 8>>;

std::array<std::int32_t, 8>& CellOf(Ee20Layout& l, int row, int col) {
    auto [it, added] = l.try_emplace(static_cast<std::uint32_t>(row * 256 + col));
    if (added) it->second.fill(kAnyBit);
    return it->second;
}

// Every bit of a cell a fixed value: the complement of the byte written.
void Written(std::array<std::int32_t, 8>& bits, std::uint8_t byte) {
    for (int i = 0; i < 8; ++i) bits[static_cast<std::size_t>(i)] = (byte >> i) & 1 ? kBit0 : kBit1;
}

constexpr int kColMap200[37] = {1,  3,  2,  4,  5,  7,  33, 35, 9,  11, 29, 31, 13, 15, 25, 27, 17, 19, 21,
                                23, 18, 20, 24, 22, 14, 16, 28, 26, 10, 12, 32, 30, 6,  8,  36, 34, 37};

Ee20Layout Layout200() {
    Ee20Layout l;
    for (int m = 0; m < 8; ++m)
        for (int c = 0; c < 36; ++c)
            for (int i = 0; i < 8; ++i) CellOf(l, 8 - m, kColMap200[c])[static_cast<std::size_t>(i)] = 288 * m + 36 * (7 - i) + c;
    for (int c = 0; c < 36; ++c) {
        for (int j = 0; j < 8; ++j) CellOf(l, 9, kColMap200[c])[static_cast<std::size_t>(j)] = 2304 + 36 * (7 - j) + c;
        auto& s2 = CellOf(l, 10, kColMap200[c]);
        s2[1] = 2592 + c, s2[0] = 2628 + c;
    }
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < 4; ++k) CellOf(l, 8 - m, 37)[static_cast<std::size_t>(2 * k + 1)] = 2664 + 4 * m + k;
    return l;
}

// The 16V8-layout map in a mode, with the AC1 and XOR fuses of the map
// (bit 7 - i of a cell carries the i-th fuse named).
Ee20Layout Layout431(int mode, const std::vector<int>& map) {
    constexpr int kRowCode[9] = {8, 7, 6, 5, 4, 3, 2, 1, 9};
    constexpr int kColMap16[3][32] = {
        {5, 7, 1, 3, 9, 11, 33, 35, 13, 15, 29, 31, 17, 19, 25, 27, 18, 20, 28, 26, 14, 16, 32, 30, 10, 12, 36, 34, 6, 8, 2, 4},
        {5, 7, 1, 3, 9, 11, 29, 31, 13, 15, 25, 27, 17, 19, 21, 23, 18, 20, 24, 22, 14, 16, 28, 26, 10, 12, 32, 30, 6, 8, 2, 4},
        {5, 7, 35, 33, 9, 11, 31, 29, 13, 15, 27, 25, 17, 19, 23, 21, 18, 20, 22, 24, 14, 16, 26, 28, 10, 12, 30, 32, 6, 8, 34, 36}};
    auto ac1 = [&map](int r) { return map[kAc1 + static_cast<std::size_t>(r)] == 1; };
    auto xorOf = [&map](int r) { return map[kXor + static_cast<std::size_t>(r)] == 1; };
    const int rows = mode == 0 ? 8 : 9;
    Ee20Layout l;
    // Fixed cells written before the map (those of rows 0..8 are written
    // again by the term-disable cells; row code 10's stay).
    const int fixedCol = mode == 0 ? 21 : mode == 1 ? 33 : 1;
    for (int c = 0; c < 4; ++c) Written(CellOf(l, 10, fixedCol + c), 0x03);
    // The array.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 32; ++c) {
            int col = kColMap16[mode][c];
            if (mode == 2 && c % 4 >= 2 && (xorOf(c / 4) || ac1(c / 4))) col = kColMap16[2][c % 2 == 0 ? c + 1 : c - 1];
            auto& bits = CellOf(l, kRowCode[r], col);
            for (int i = 0; i < 8; ++i) {
                std::int32_t n;
                if (r == 8)
                    n = mode == 2 && !ac1(i) ? kBit1 : 256 * i + c;
                else if (mode == 0 || (mode == 2 && !ac1(r)))
                    n = 32 * (8 * r + i) + c;
                else
                    n = i < 7 ? 32 * (8 * r + i + 1) + c : mode == 1 ? kBit1 : kBit0;
                bits[static_cast<std::size_t>(7 - i)] = n;
            }
        }
    // The mode cell: M0 on bit 6, M1 on bit 4, the others written 0.
    auto& modeCell = CellOf(l, 9, 37);
    Written(modeCell, 0x00);
    modeCell[6] = kM0, modeCell[4] = kM1;
    // The output cells: a two-bit code of XOR and AC1.
    for (int r = 0; r < 8; ++r) {
        constexpr std::uint8_t kByte[3][4] = {{0x08, 0x0A, 0x00, 0x02}, {0x08, 0x0A, 0x08, 0x0A}, {0x50, 0x52, 0x08, 0x0A}};
        Written(CellOf(l, kRowCode[r], 37), kByte[mode][(xorOf(r) ? 1 : 0) + (ac1(r) ? 2 : 0)]);
    }
    // The term-disable cells, the same at four columns.
    constexpr std::int32_t kPtd = 2128;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 4; ++c) {
            auto& bits = CellOf(l, kRowCode[r], fixedCol + c);
            for (int i = 0; i < 8; ++i) {
                std::int32_t n;
                if (r == 8 && mode == 0)
                    n = ac1(i) ? kBit0 : kBit1;  // AC1 written uncomplemented
                else if (r == 8)
                    // The first term of each macrocell, as in the array's
                    // row 8: in mode 2 only where AC1(i) is 1 (where it is 0,
                    // row i carries it).
                    n = mode == 2 && !ac1(i) ? kBit1 : kPtd + 8 * i;
                else if (mode == 0 || (mode == 2 && !ac1(r)))
                    n = kPtd + 8 * r + i;
                else
                    n = i < 7 ? kPtd + 8 * r + 1 + i : kBit0;
                bits[static_cast<std::size_t>(7 - i)] = n;
            }
        }
    // The user signature, two fuses a cell.
    for (int c = 0; c < 32; ++c) {
        const int col = mode == 0 ? (c < 20 ? c + 1 : c + 5) : mode == 1 ? c + 1 : c + 5;
        auto& bits = CellOf(l, 10, col);
        bits[1] = 2056 + 2 * c, bits[0] = 2057 + 2 * c;
    }
    // Mode 2 writes the AC1 fuses into the last term-disable cell of row 8,
    // written already: its bits only clear, so each holds both values.
    if (mode == 2)
        for (int i = 0; i < 8; ++i)
            CellOf(l, 9, 4)[static_cast<std::size_t>(7 - i)] = ac1(i) && map[kPtd + 8 * static_cast<std::size_t>(i)] ? kBit1 : kBit0;
    return l;
}

// ---- On the simulated programmer ----

class Ee20Bench : public PldBench, public ::testing::WithParamInterface<int> {
protected:
    bool TraceHas(const std::string& line) const {
        for (const std::string& t : ui.trace)
            if (t == line) return true;
        return false;
    }
    int Model() const { return GetParam(); }
    std::uint8_t& ChipCell(int row, int col) { return Chip()[static_cast<std::size_t>(row * 256 + col)]; }

    // A JEDEC file of the pattern with the mode fuses (and, in the complex
    // mode, every AC1 fuse set, as that mode has them) given.
    std::string JedecOfMode(int mode) {
        const std::string in = WriteJedec();
        std::uint32_t sum = 0, blown = 0;
        EXPECT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
        SetBufBit(kM0, mode != 2);
        SetBufBit(kM1, mode != 0);
        if (mode == 1)
            for (std::uint32_t r = 0; r < 8; ++r) SetBufBit(kAc1 + r, 1);
        const std::string path = dir.path() + "/mode.jed";
        EXPECT_EQ(SaveJedFile(path, CurFileDevice(), ""), 1);
        return path;
    }

    // Each cell of the layout holds its fuses and fixed values; every other
    // cell is left erased.
    void ExpectTheLayoutHolds(const Ee20Layout& layout, const std::vector<int>& map) {
        std::set<std::int32_t> placed;
        int wrong = 0;
        for (std::uint32_t at = 0; at < 16 * 256; ++at) {
            const auto it = layout.find(at);
            for (int i = 0; i < 8; ++i) {
                const std::int32_t n = it == layout.end() ? kBit1 : it->second[static_cast<std::size_t>(i)];
                if (n == kAnyBit) continue;
                if (n >= 0) placed.insert(n);
                const int want = n == kBit0 ? 0 : n == kBit1 ? 1 : map[static_cast<std::size_t>(n)];
                if (((Chip()[at] >> i) & 1) != want && wrong++ == 0)
                    ADD_FAILURE() << "row code " << at / 256 << " column code " << at % 256 << " bit " << i << " (fuse "
                                  << n << ")";
            }
        }
        EXPECT_EQ(wrong, 0) << "cells that differ from the layout (outside it: erased)";
        // In the 16V8 layout the XOR and AC1 fuses are coded in fixed cell values.
        EXPECT_EQ(placed.size(), Fuses() - (CurDev.Algo == 431 ? 16 : 0));
    }

    // Loaded, erased, blank, programmed and verified; every fuse of the map
    // on the chip where the geometry puts it; read into zeros and saved, the
    // same file.
    void RoundTrip(const std::string& in, int mode) {
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
        std::vector<int> map(Fuses());
        for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ExpectTheLayoutHolds(mode < 0 ? Layout200() : Layout431(mode, map), map);
        EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is not blank";
        FillMap(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "read fuse " << n;
        const std::string out = dir.path() + "/out.jed";
        ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
        EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";
    }

    // Security sets the part's security cell; a secured part reads 00h, so
    // the verify fails and the check after security (quiet, inside the
    // command) passes; the erase frees it.
    void SecurityHoldsUntilErased() {
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Chip().back(), 0x00) << "the security cell is set";
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(Run(kCmdRead), 1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Chip().back(), 0xFF) << "erase opens it";
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    }
};

TEST_P(Ee20Bench, TheOwnMapGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach("PEEL18CV8", Model());
    RoundTrip(WriteJedec(), -1);
    SecurityHoldsUntilErased();
}

TEST_P(Ee20Bench, A16V8MapGoesToTheChipAndBackInEachMode) {
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Attach(mode == 1 ? "PEEL18CV8(16V8)" : "PEEL16CV8", Model());
        ui.traceVisible = true;
        RoundTrip(JedecOfMode(mode), mode);
        EXPECT_EQ(P16CV8ModeIdx(), mode);
        EXPECT_TRUE(TraceHas("ProProgram() ModeIdx:" + std::to_string(mode)));
    }
    SecurityHoldsUntilErased();
}

// In the complex mode the AC1 fuses are not on the chip: a read stores 1
// over the map's 0, and a map with a 0 there fails the verify at that fuse.
TEST_P(Ee20Bench, TheComplexModeTakesEveryAc1As1) {
    Attach("PEEL16CV8", Model());
    JedecOfMode(1);
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t r = 0; r < 8; ++r) SetBufBit(kAc1 + r, 0);
    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t r = 0; r < 8; ++r) EXPECT_EQ(GetBufBit(kAc1 + r), 1) << "AC1 " << r;
    ASSERT_EQ(Run(kCmdVerify), 1);
    SetBufBit(kAc1 + 5, 0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.FailAddr, kAc1 + 5);
}

TEST_P(Ee20Bench, InvalidModeFusesAndAnInvalidModeCellGiveTheSimpleMode) {
    Attach("PEEL16CV8", Model());
    ui.traceVisible = true;
    FillMap(1);
    SetBufBit(kM0, 0);
    SetBufBit(kM1, 0);
    ASSERT_EQ(Run(kCmdErase), 1);
    // Written as the map holds them, the cell reads 00h: the verify takes
    // the simple mode as well.
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(TraceHas("Wrong M0/M1")) << ui.LogText();
    EXPECT_TRUE(TraceHas("ProProgram() ModeIdx:0"));
    EXPECT_EQ(ChipCell(9, 37) & 0x50, 0x00);
    EXPECT_TRUE(TraceHas("RdP16CV8() Wrong M0/M1"));
    EXPECT_TRUE(TraceHas("RdP16CV8() read_d:00 ModeIdx:0"));
    EXPECT_EQ(P16CV8ModeIdx(), 0);
}

// The blank check of the translated map is the part's own: 2696 positions.
TEST_P(Ee20Bench, TheBlankCheckOfTheTranslatedMapReportsTheOwnNumbering) {
    Attach("PEEL16CV8", Model());
    ASSERT_EQ(Run(kCmdErase), 1);
    ChipCell(1, 37) &= static_cast<std::uint8_t>(~0x80);  // fuse 2695 of the own map
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_EQ(OpState.FailAddr, 2695u);
}

// A cell bit that never clears: no read-back while programming, so the
// verify that follows names the fuse.
TEST_P(Ee20Bench, AStuckCellIsReportedAtItsFuse) {
    struct Stuck {
        const char* device;
        std::uint32_t fuse;
        int row, col, bit;
    };
    for (const Stuck& c :
         {Stuck{"PEEL18CV8", 288 * 2 + 36 * 4 + 5, 6, 7, 3}, Stuck{"PEEL16CV8", 32 * (8 * 2 + 3) + 5, 6, 11, 4}}) {
        SCOPED_TRACE(c.device);
        Attach(c.device, Model());
        FillMap(1);
        if (CurDev.Algo == 431) SetBufBit(kM1, 0);  // simple mode
        SetBufBit(c.fuse, 0);
        ASSERT_EQ(Run(kCmdErase), 1);
        faults->stuckBitAddr = static_cast<std::uint32_t>(c.row * 256 + c.col);
        faults->stuckBitMask = static_cast<std::uint8_t>(1u << c.bit);
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.FailAddr, c.fuse);
        faults->stuckBitMask = 0;
    }
}

TEST_P(Ee20Bench, AnAbortStopsTheWalkAndAReadChangesOnlyWhatItRead) {
    for (const char* device : {"PEEL18CV8", "PEEL16CV8"}) {
        SCOPED_TRACE(device);
        Attach(device, Model());
        ASSERT_EQ(Run(kCmdErase), 1);
        FillMap(0);
        SetBufBit(kM0, 1);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(ChipCell(10, 36), 0xFF) << "the last cells had no pulse";
        FillMap(1);
        {
            EscAtPercent esc(20);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        }
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "an aborted walk stored nothing";
    }
}

TEST_P(Ee20Bench, APackageWithoutThePinsIsRefusedUnpowered) {
    for (const char* device : {"PEEL18CV8", "PEEL16CV8"}) {
        SCOPED_TRACE(device);
        Attach(device, Model());
        CurDev.PinStyle = 6;  // a 24-pin package
        trace->Clear();
        for (int cmd : {kCmdProgram, kCmdRead, kCmdBlankCheck, kCmdErase, kCmdSecurity}) EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
        ExpectNothingSwitchedOn();
    }
}

// The records share the cell bus but keep their own steps: every write is
// one pulse of pin 18 (ramped from 10.0 V), one a cell; the own map writes
// its 368 cells, the simple mode its 36 fixed cells and then 333 cells of
// the translated map; erase is three pulses from 5.0 V.
TEST_P(Ee20Bench, EachWriteIsOnePulseOfPin18) {
    struct Case {
        const char* device;
        int cmd;
        int pulses;
    };
    for (const Case& c : {Case{"PEEL18CV8", kCmdProgram, 368}, Case{"PEEL16CV8", kCmdProgram, 36 + 333},
                          Case{"PEEL16CV8", kCmdErase, 3}, Case{"PEEL18CV8", kCmdSecurity, 1}}) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.cmd));
        Attach(c.device, Model());
        FillMap(1);
        SetBufBit(kM1, 0);
        svVfyAfterPgm.Set(0);
        trace->Clear();
        ASSERT_EQ(Run(c.cmd), 1) << ui.LogText();
        // The command's own power cycle: up to pin 15's switch-off (a
        // blank check or check after security follows in a cycle of its own).
        int on = 0, hv1 = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Switch || e.text != "vpp") continue;
            if (e.a == 15 && e.b == 0) break;
            if (e.a == 18 && e.b == 1) ++on;
            if (e.a == 15 && e.b == 1) ++hv1;
        }
        EXPECT_EQ(on, c.pulses);
        EXPECT_EQ(hv1, 1) << "pin 15 holds its voltage for the whole operation";
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Ee20Bench, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
