// The EPLD with mode pins and a set-up pattern on the EPROM-cell model: a
// JEDEC file to the chip and back on both kinds of programmer, its map,
// the two supply settings the identifier picks, the pulse counts, a stuck
// cell, security and the refusals.
#include "algo/cpld/mode_pin_epld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "epld_cell_bench.h"

namespace fennick::test {
namespace {

class ModeEpldBench : public EpldCellBench {
protected:
    // The chip's cell: the second half of the array lies 64 rows on.
    int Row(const ModeEpldCell& c) const { return c.row + (c.pattern == 2 ? 64 : 0); }
    // The levels a supply channel was set to.
    std::set<int> LevelsOf(int channel) const {
        std::set<int> mv;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && e.a == channel) mv.insert(e.b);
        return mv;
    }
};

class ModeEpldRoundTrip : public ModeEpldBench, public ::testing::WithParamInterface<int> {};

TEST_P(ModeEpldRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHidesIt) {
    Attach("EPM5032", GetParam());
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    const std::string in = WriteJedec();
    Load(in);
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);

    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (const ModeEpldCell& c : ModeEpldCells())
        for (int l = 0; l < 7; ++l) {
            const auto f = c.fuse[static_cast<std::size_t>(l)];
            if (f >= 0) {
                ASSERT_EQ((CellByte(Row(c), c.column) >> l) & 1, map[static_cast<std::size_t>(f)]) << f;
            }
        }
    ASSERT_NO_FATAL_FAILURE(ExpectProgrammedPartReadsBackAs(in, map));

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Cells().Secured());
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_NE(ui.LogText().find("Incorrect device ID."), std::string::npos) << "a secured part answers no identifier";
}

INSTANTIATE_TEST_SUITE_P(Models, ModeEpldRoundTrip, ::testing::Values(0, 4, 8),
                         [](const auto& info) { return "model" + std::to_string(info.param); });

// Fuses 0 to 13712, each once, every cell lane used once; positions worked
// by hand from the sections.
TEST(ModeEpldMap, EveryFuseOnceAndEachSectionWhereItsTableRowPutsIt) {
    std::vector<int> seen(kModeEpldFuses, 0);
    std::set<std::tuple<int, int, int, int>> lanes;
    for (const ModeEpldCell& c : ModeEpldCells())
        for (int l = 0; l < 7; ++l) {
            const auto f = c.fuse[static_cast<std::size_t>(l)];
            if (f < 0) continue;
            ASSERT_LT(static_cast<std::uint32_t>(f), kModeEpldFuses);
            ++seen[static_cast<std::size_t>(f)];
            EXPECT_TRUE(lanes.insert({c.pattern, c.row, c.column, l}).second);
            EXPECT_TRUE((c.mask >> l) & 1);
        }
    for (std::uint32_t f = 0; f < kModeEpldFuses; ++f) ASSERT_EQ(seen[f], 1) << "fuse " << f;

    auto find = [](std::int32_t fuse) {
        for (const ModeEpldCell& c : ModeEpldCells())
            for (int l = 0; l < 7; ++l)
                if (c.fuse[static_cast<std::size_t>(l)] == fuse) return std::tuple{c.pattern, c.row, c.column, l};
        return std::tuple{0, -1, -1, -1};
    };
    EXPECT_EQ(find(10880 + 68 * 2 + 67), std::tuple(1, 2, 67, 0));  // section 0, lane 0
    EXPECT_EQ(find(13600 + 3), std::tuple(1, 16, 14, 1));           // section 1, lane 1
    EXPECT_EQ(find(13696 + 16), std::tuple(1, 16, 17, 4));          // section 5
    EXPECT_EQ(find(13056 + 68 * 7 + 1), std::tuple(1, 15, 1, 4));   // section 6
    EXPECT_EQ(find(9792 + 68 * 3 + 5), std::tuple(2, 35, 5, 0));    // section 2, lane 0
    EXPECT_EQ(find(10064 + 68 * 11), std::tuple(2, 47, 0, 6));      // section 3, lane 6
    EXPECT_EQ(find(13672 + 7), std::tuple(2, 48, 18, 6));           // section 4, lane 6
}

TEST_F(ModeEpldBench, TheIdentifierPicksTheSuppliesForTheWholeOperation) {
    for (const bool lowVoltage : {false, true}) {
        SCOPED_TRACE(lowVoltage);
        Attach("EPM5032", 0);
        if (lowVoltage) Cells().UseLowVoltageDie();
        FillMap(0);
        SetBufBit(13056, 1);  // section 6: cell (8, 0), lane 4
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(CellByte(8, 0), 0x10) << "lane 4 alone";
        const auto vpp = LevelsOf(1);  // VPP on pin 13
        EXPECT_EQ(vpp.count(lowVoltage ? 13500 : 12700), 1u);
        if (!lowVoltage) {
            EXPECT_EQ(vpp.count(13500), 0u);
        }
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// 200-us pulses until the cell holds, then one of 100 k us; none after a
// first-pulse success; 25 at most; on both kinds of programmer.
TEST_F(ModeEpldBench, ACellTakesItsPulsesAndOneOverprogramPulse) {
    for (const int model : {0, 4}) {
        SCOPED_TRACE(model);
        Attach("EPM5032", model);
        std::fill(Chip().begin(), Chip().end(), 0);
        FillMap(0);
        SetBufBit(0, 1);  // section 0 cell (0, 0) lane 1
        Cells().NeedPulses(0, 0, 3);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Cells().PulsesGiven(0, 0), 3 + 1);
        EXPECT_EQ(Cells().PulsesGiven(0, 1), 1) << "nothing to set: one pulse, no overprogram";

        faults->stuckBitAddr = static_cast<std::uint32_t>(Cells().CellIndex(1, 2));
        faults->stuckBitMask = 0x01;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.FailAddr, 8704u + 68 + 2) << "the last fuse of the cell";
        EXPECT_EQ(Cells().PulsesGiven(1, 2), 1 + 25);
        faults->stuckBitMask = 0;
    }
}

TEST_F(ModeEpldBench, SecurityGivesTheCellsResultAndRefusalsComeUnpowered) {
    Attach("EPM5032", 4);
    // A security cell that takes more pulses than the record gives.
    Cells().NeedPulses(16, 18, 26);
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_FALSE(Cells().Secured());

    CurDev.PinStyle = 6;  // DIP24
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    ExpectNothingSwitchedOn();
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
