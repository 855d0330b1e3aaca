// The JTAG PLD with a calibration row and a program counter on simulated
// programmers: its row map, a JEDEC file through program and read back,
// the extra cells, the counter, security, a stuck cell, an abort and the
// refusals.
#include <gmock/gmock.h>

#include <map>

#include "algo/cpld/jtag_calib_pld.h"
#include "engine/op_state.h"
#include "mapped_pld_bench.h"

namespace fennick::test {
namespace {

// Each size's rows reach every JEDEC fuse and the 16 extra cells above it;
// only rows 6-9 give one fuse five cells; no position is used twice.
TEST(JtagCalibPldMap, EveryFuseOnceButTheFiveCellFuses) {
    for (const JpldGeom458& g : JpldGeomTbl_458) {
        SCOPED_TRACE(g.rowBits);
        std::map<std::uint32_t, int> cells;
        for (int r = 0; r < g.rows; ++r) {
            std::vector<int> used(static_cast<std::size_t>(g.rowBits), 0);
            ForEachCell_458(g, g.fuses, r, 2, [&](std::uint32_t fuse, int p) {
                ASSERT_GE(p, 0);
                ASSERT_LT(p, g.rowBits);
                EXPECT_EQ(used[static_cast<std::size_t>(p)]++, 0) << "row " << r << " position " << p;
                ++cells[fuse];
            });
            if (r < 93 || r > 100) continue;
            EXPECT_EQ(used[static_cast<std::size_t>(g.cnt0)] + used[static_cast<std::size_t>(g.cnt1)], 0)
                << "the counter cells of row " << r << " carry no fuse";
        }
        EXPECT_EQ(cells.size(), g.fuses + 16);
        EXPECT_EQ(cells.begin()->first, 0u);
        EXPECT_EQ(cells.rbegin()->first, g.fuses + 15);
        for (const auto& [fuse, n] : cells) {
            const std::uint32_t five = g.parts == 2 ? 15022 : 30336;  // 15016 + r / 30330 + r, rows 6-9
            EXPECT_EQ(n, fuse >= five && fuse < five + 4 ? 5 : 1) << "fuse " << fuse;
        }
    }
    // Worked by hand (size 0): row 14 position 4 is fuse 0, row 20 position
    // 5 fuse 6 + 78, row 1 position 83 fuse 7500, row 93 position 5 fuse
    // 7149; the extra cells of row 101 are Size and Size + 1.
    const JpldGeom458& g = JpldGeomTbl_458[0];
    auto at = [&g](int row, int pos, int type = 2) {
        std::int64_t found = -1;
        ForEachCell_458(g, g.fuses, row, type, [&](std::uint32_t f, int p) {
            if (p == pos) found = f;
        });
        return found;
    };
    EXPECT_EQ(at(14, 4), 0);
    EXPECT_EQ(at(20, 5), 6 + 78);
    EXPECT_EQ(at(1, 83), 7500);
    EXPECT_EQ(at(93, 5), 7149);
    EXPECT_EQ(at(14, 88 + 4), 7501);
    EXPECT_EQ(at(101, 89), 15034);
    EXPECT_EQ(at(101, 90), 15035);
    EXPECT_EQ(at(101, 89, 3), -1) << "verify leaves the extra cells out";
    EXPECT_TRUE(AddrBit_458(g, 5, 5));
    EXPECT_TRUE(AddrBit_458(g, 5, 107));
    EXPECT_FALSE(AddrBit_458(g, 93, 195));
}

class JtagCalibPldChip : public MappedPldBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MappedPldBench::SetUp();
        svInsertTest.Set(0);
        Attach("JTAG-PLD44-S0", GetParam());
        ui.traceVisible = true;
    }
    // Cell p of row r (22-byte rows).
    int Cell(int r, int p) { return (Chip()[static_cast<std::size_t>(r * 22 + p / 8)] >> (p % 8)) & 1; }
    int Counter() {
        int c = 0;
        for (int k = 0; k < 8; ++k) c |= Cell(93 + k, 85) << (14 - 2 * k) | Cell(93 + k, 86) << (15 - 2 * k);
        return c;
    }
    bool TraceHas(const std::string& text) const {
        return std::find(ui.trace.begin(), ui.trace.end(), text) != ui.trace.end();
    }
};

TEST_P(JtagCalibPldChip, JedecFileRoundTrip) {
    std::vector<int> map;
    const std::string in = LoadJedec(map);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Cell(14, 4), map[0]);
    EXPECT_EQ(Cell(1, 83), map[7500]);
    ExpectReadBackIs(in, 0);
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
}

// Every erase counts; 65535 goes on to 0. The calibration row survives.
TEST_P(JtagCalibPldChip, EraseCountsInTheProgramCounter) {
    ASSERT_EQ(Counter(), 0xFFFF) << "a fresh part's counter cells are erased";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Counter(), 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Counter(), 1);
    EXPECT_TRUE(TraceHas(" ProgPW:100   64")) << "the calibration row is read at every power-up";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// An erased calibration row (ProgPW 7FFFh) stops every operation silently.
TEST_P(JtagCalibPldChip, BadCalibrationStopsEverything) {
    for (int i = 0; i < 16; ++i) Chip()[92 * 22 + static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(1 << (i % 8));
    ui.log.clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_EQ(Run(kCmdErase), -1);
}

// Rows 6-9 show one fuse in five cells: a verify fails when they differ.
TEST_P(JtagCalibPldChip, FiveCellFuseFailsWhenItsCellsDiffer) {
    FillMap(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    Chip()[7 * 22 + 88 / 8] = static_cast<std::uint8_t>(Chip()[7 * 22 + 88 / 8] & ~(1u << (88 % 8)));  // row 7, cell 88
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("15023(3AAFh)")) << ui.LogText();
}

TEST_P(JtagCalibPldChip, SecuredChipIsRefusedUntilErased) {
    FillMap(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ui.log.clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_P(JtagCalibPldChip, StuckCellIsReportedAtItsFuse) {
    ExpectStuckCellAt(14 * 22, 0x10, "0(0h)");  // row 14, cell 4: fuse 0
}

// Yes to "Abort?" while programming stops before the next row: 3.
TEST_P(JtagCalibPldChip, AbortStopsProgramming) {
    ExpectAbortWhileProgramming();
    EXPECT_EQ(Cell(91, 4), 1) << "the last rows were not written";
}

// Another identifier, another package and a size outside the table.
TEST_P(JtagCalibPldChip, Refusals) {
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    const DeviceEntry& dev = *FindDevice("JTAG-PLD44-S0");
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        SetCurDev(dev, 0);
        if (step == 0) CurDev.PinStyle = 12;  // DIP28
        if (step == 1) SubAlgo = 2;
        trace->Clear();
        ui.log.clear();
        EXPECT_EQ(RdJpld_458(2), -1);
        EXPECT_TRUE(ui.LogHas(step == 0 ? "Wrong adapter!" : "Wrong setting!")) << ui.LogText();
        ExpectNothingSwitchedOn();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, JtagCalibPldChip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

class JtagCalibPldParts : public MappedPldBench {};

TEST_F(JtagCalibPldParts, LargerSizeRoundTrip) {
    svInsertTest.Set(0);
    Attach("JTAG-PLD44-S1", 8);
    JedecThroughChip();
}

}  // namespace
}  // namespace fennick::test
