// The EPLD with high-voltage row and column selects on the EPROM-cell model:
// each layout's JEDEC file to the chip and back on both kinds of
// programmer, the cells the selects reach, the identifier of layout 2, the
// pulse counts, a stuck cell, security and the refusals.
#include "algo/cpld/hv_select_epld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "epld_cell_bench.h"

namespace fennick::test {
namespace {

struct HvCase {
    const char* device;
    int model;
};

class HvEpldBench : public EpldCellBench {
protected:
    // The fuses the layout has cells for.
    std::vector<bool> Held() const {
        std::vector<bool> held(Fuses(), false);
        for (const HvEpldCell& c : HvEpldCells(SubAlgo))
            for (auto f : c.fuse)
                if (f >= 0) held[static_cast<std::size_t>(f)] = true;
        return held;
    }
    // A JEDEC file with the bench's pattern on every fuse the part holds
    // (0 on the numbers it has no cell for, as a read leaves them).
    std::string WriteHeldJedec() {
        const auto held = Held();
        std::ostringstream t;
        t << "\x02\nQP20*\nQF" << Fuses() << "*\nG0*\nF0*\n";
        for (std::uint32_t row = 0; row < Fuses(); row += 32) {
            t << "L" << row << " ";
            for (std::uint32_t k = row; k < std::min(row + 32, Fuses()); ++k)
                t << (held[k] && (k * 7 + 3) % 5 < 2 ? '1' : '0');
            t << "*\n";
        }
        t << "\x03";
        const std::string path = dir.path() + "/in.jed";
        std::ofstream(path, std::ios::binary) << t.str();
        return path;
    }
};

class HvEpldRoundTrip : public HvEpldBench, public ::testing::WithParamInterface<HvCase> {};

TEST_P(HvEpldRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHidesIt) {
    Attach(GetParam().device, GetParam().model);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    const std::string in = WriteHeldJedec();
    Load(in);
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);

    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (const HvEpldCell& c : HvEpldCells(SubAlgo))
        for (int l = 0; l < 8; ++l) {
            const auto f = c.fuse[static_cast<std::size_t>(l)];
            if (f >= 0) {
                ASSERT_EQ((CellByte(c.row, c.column) >> l) & 1, map[static_cast<std::size_t>(f)]) << f;
            }
        }
    ASSERT_NO_FATAL_FAILURE(ExpectProgrammedPartReadsBackAs(in, map));

    Load(in);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Cells().Secured());
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part no longer reads back";
    if (SubAlgo == 2) {
        EXPECT_NE(ui.LogText().find("Secured device or incorrect device."), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, HvEpldRoundTrip,
                         ::testing::Values(HvCase{"EP310", 0}, HvCase{"EP310", 4}, HvCase{"EP320", 8},
                                           HvCase{"EP320", 0}, HvCase{"EP330", 4}, HvCase{"EP330", 0}),
                         [](const auto& info) {
                             return std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                         });

TEST(HvEpldMaps, EachLayoutMapsItsFusesOnceAndTheSelectsReachTheHighCells) {
    struct Row {
        int layout;
        std::uint32_t count, end;  // fuses held, and one past the highest
    };
    for (const Row row : {Row{0, 2720, 2720}, Row{1, 2916, 2916}, Row{2, 2608, 2911}}) {
        SCOPED_TRACE(row.layout);
        std::vector<int> seen(row.end, 0);
        std::set<std::pair<int, int>> cellLanes;
        std::uint32_t count = 0;
        for (const HvEpldCell& c : HvEpldCells(row.layout)) {
            EXPECT_LT(c.row, 12);
            EXPECT_LT(c.column, 48);
            for (int l = 0; l < 8; ++l) {
                const auto f = c.fuse[static_cast<std::size_t>(l)];
                if (f < 0) continue;
                ASSERT_LT(static_cast<std::uint32_t>(f), row.end);
                ++seen[static_cast<std::size_t>(f)];
                ++count;
                EXPECT_TRUE(cellLanes.insert({c.row * 64 + c.column, l}).second) << c.row << "," << c.column;
            }
        }
        EXPECT_EQ(count, row.count);
        for (std::uint32_t f = 0; f < row.end; ++f) ASSERT_LE(seen[f], 1) << f;
    }
    auto find = [](int layout, std::int32_t fuse) {
        for (const HvEpldCell& c : HvEpldCells(layout))
            for (int l = 0; l < 8; ++l)
                if (c.fuse[static_cast<std::size_t>(l)] == fuse) return std::tuple{c.row, c.column, l};
        return std::tuple{-1, -1, -1};
    };
    EXPECT_EQ(find(0, 36 * 2 + 324 * 5 + 7), std::tuple(2, 7, 5));
    EXPECT_EQ(find(0, 2628 + 5), std::tuple(9, 5, 7));
    EXPECT_EQ(find(0, 2624 + 21 + 42), std::tuple(11, 42, 3));
    EXPECT_EQ(find(1, 36 * 2 + 324 * 5 + 7), std::tuple(2, 9, 5)) << "the array starts at column 2";
    EXPECT_EQ(find(1, 2915), std::tuple(0, 1, 0));
    EXPECT_EQ(find(1, 2913), std::tuple(0, 1, 7));
    EXPECT_EQ(find(2, 2890), std::tuple(3, 38, 2));
    EXPECT_EQ(find(2, 2908), std::tuple(8, 41, 7));
}

TEST_F(HvEpldBench, TheBlankCheckOfLayoutOneLeavesRowNineToTheRead) {
    Attach("EP320", 0);
    CellByte(9, 4) = 0x01;  // fuse 2592 + 2
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(GetBufBit(2594), 1);
}

TEST_F(HvEpldBench, LayoutTwoChecksItsIdentifierHighNibble) {
    struct Row {
        std::uint8_t id;
        int result;
    };
    for (const Row row : {Row{0x9F, 1}, Row{0x80, 1}, Row{0xA0, -1}}) {
        SCOPED_TRACE(row.id);
        Attach("EP330", 4);
        std::fill(Chip().begin(), Chip().end(), 0);
        CellByte(10, 47) = row.id;
        ui.log.clear();
        EXPECT_EQ(Run(kCmdBlankCheck), row.result) << ui.LogText();
        EXPECT_EQ(ui.LogText().find("Secured device or incorrect device.") != std::string::npos, row.result < 0);
    }
}

// Up to 25 pulses a cell and no overprogram, on both kinds of programmer.
TEST_F(HvEpldBench, ACellTakesThePulsesItNeedsAndNoMore) {
    for (const int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("EP310", model);
        std::fill(Chip().begin(), Chip().end(), 0);
        FillMap(0);
        SetBufBit(36 * 2 + 7, 1);  // cell (2, 7) lane 0
        SetBufBit(2624 + 40, 1);   // cell (11, 40) lane 0: both selects high
        Cells().NeedPulses(2, 7, 3);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Cells().PulsesGiven(2, 7), 3);
        EXPECT_EQ(Cells().PulsesGiven(11, 40), 1);
        EXPECT_EQ(CellByte(11, 40), 0x01);
        EXPECT_EQ(Cells().PulsesGiven(0, 0), 1) << "a cell with nothing to set still takes its pulse";

        faults->stuckBitAddr = static_cast<std::uint32_t>(Cells().CellIndex(0, 3));
        faults->stuckBitMask = 0x04;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.FailAddr, 324u * 7 + 3) << "the last fuse of the cell";
        EXPECT_EQ(Cells().PulsesGiven(0, 3), 1 + 25);
        faults->stuckBitMask = 0;
    }
}

TEST_F(HvEpldBench, ALayoutOrPackageOutsideTheTableIsRefusedUnpowered) {
    Attach("EP310", 4);
    for (const int variant : {0, 1}) {
        if (variant == 0)
            SubAlgo = 3;
        else
            CurDev.PinStyle = 6;  // DIP24
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        ExpectNothingSwitchedOn();
        EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
        SubAlgo = 0;
    }
}

}  // namespace
}  // namespace fennick::test
