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

// The 22CV10-type map written out from its cell table, apart from the
// record's sections: for each cell (row code << 6 | column code) the fuse of
// each bit, -1 where the bit carries none.
std::map<std::uint32_t, std::array<std::int32_t, 8>> Layout202(bool deep) {
    std::map<std::uint32_t, std::array<std::int32_t, 8>> cells;
    auto cell = [&cells](int row, int col) -> std::array<std::int32_t, 8>& {
        auto [it, added] = cells.try_emplace(static_cast<std::uint32_t>(row << 6 | col));
        if (added) it->second.fill(-1);
        return it->second;
    };
    for (int r = 0; r <= 16; ++r)
        for (int c = 0; c < 44; ++c)
            for (int i = 0; i < (r < 16 ? 8 : 4); ++i)
                cell(r, c)[static_cast<std::size_t>(i)] = r < 16 ? 352 * r + 44 * i + c : 5632 + 44 * i + c;
    for (int r = 0; r < 10; ++r)
        for (int k = 0; k < (deep ? 4 : 2); ++k)
            cell(r + 17, 44)[static_cast<std::size_t>(2 * k)] = 5808 + (deep ? 4 : 2) * r + k;
    if (!deep) return cells;
    cell(28, 44)[0] = 5848;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 8; ++i) cell(r + 29, 63)[static_cast<std::size_t>(7 - i)] = 5849 + 8 * r + i;
    return cells;
}

class EeCellRoundTrip : public EeCellBench, public ::testing::WithParamInterface<ChipCase> {
protected:
    // Each cell of the layout holds its fuses (and 0 in a bit without one);
    // every other cell is left erased.
    void ExpectThe202LayoutHolds() {
        const auto layout = Layout202(SubAlgo1 == 1);
        std::set<std::int32_t> fuses;
        for (std::uint32_t at = 0; at + 1 < Chip().size(); ++at) {
            const auto it = layout.find(at);
            if (it == layout.end()) {
                EXPECT_EQ(Chip()[at], 0xFF) << "cell " << at << " is outside the map";
                continue;
            }
            for (int i = 0; i < 8; ++i) {
                const std::int32_t n = it->second[static_cast<std::size_t>(i)];
                if (n >= 0) {
                    EXPECT_TRUE(fuses.insert(n).second) << "fuse " << n << " placed twice";
                }
                const int want = n < 0 ? 0 : SeededFuse(static_cast<std::uint32_t>(n), 3);
                EXPECT_EQ((Chip()[at] >> i) & 1, want) << "row code " << (at >> 6) << " column code " << (at & 63)
                                                       << " bit " << i << " (fuse " << n << ")";
            }
        }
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
    if (CurDev.Algo == 202) ExpectThe202LayoutHolds();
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
