// The twelve-lane EPLD with two-pass programming on simulated programmers
// with the lane-cell model on both of its adapters: the map, a JEDEC file to
// the chip and back, the security cell, the pulse counts of the two passes
// and a cell that will not program.
#include "algo/cpld/two_pass_epld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "lane_cells_bench.h"

namespace fennick::test {
namespace {

TEST(TwoPassEpldMap, CoversItsFusesOnceEachWithHandWorkedPositions) {
    for (const int sub1 : {0, 1}) {
        SCOPED_TRACE(sub1);
        SubAlgo1 = static_cast<std::uint8_t>(sub1);
        const std::uint32_t fuses = sub1 ? 71745 : 71648;
        std::set<int> seen;
        std::set<std::pair<std::uint32_t, std::pair<unsigned, int>>> cells;
        for (const TwoPassEpldLane& l : TwoPassEpldLanes()) {
            ASSERT_GE(l.fuse, 0);
            ASSERT_LT(static_cast<std::uint32_t>(l.fuse), fuses);
            EXPECT_TRUE(seen.insert(l.fuse).second) << "fuse " << l.fuse << " twice";
            EXPECT_TRUE(cells.insert({l.address, {l.selects, l.lane}}).second) << "cell lane twice";
        }
        // With the extra blocks, fuse 71648 has no cell.
        EXPECT_EQ(seen.size(), sub1 ? fuses - 1 : fuses);
        EXPECT_EQ(seen.count(71648), 0u);
    }
    SubAlgo1 = 0;
    struct Pos {
        int section, row, column, lane, fuse;
    };
    const Pos pos[] = {
        {1, 0, 0, 0, 0},        {0, 0, 0, 0, 2924},     {0, 16, 171, 11, 71379},  // 68456 + 2752 + 171
        {2, 3, 0, 0, 5848},     {2, 3, 171, 10, 71551}, {2, 3, 5, 2, -1},         // lanes 2, 5, 8, 11 hold none
        {3, 3, 191, 11, 71647}, {4, 0, 191, 0, 71552},  {5, 0, 191, 0, 71653},
        {6, 3, 191, 11, 71740}, {1, 16, 171, 0, 2923},  // lane 0's page 1 ends where page 0 begins
    };
    for (const Pos& p : pos)
        EXPECT_EQ(TwoPassEpldFuse(p.section, p.row, p.column, p.lane), p.fuse)
            << "section " << p.section << " row " << p.row << " column " << p.column << " lane " << p.lane;
}

class TwoPassEpldBench : public LaneCellsBench {
protected:
    // A select pin at the high voltage reads high as an address bit too.
    static std::uint32_t KeyOf(const TwoPassEpldLane& l) {
        const std::uint32_t address = l.address | (l.selects & 1 ? 1u << 3 : 0) | (l.selects & 2 ? 1u << 11 : 0);
        return sim::LaneCellKey(address, l.selects, 12);
    }
    int ChipLane(const TwoPassEpldLane& l) { return ChipLaneAt(KeyOf(l), l.lane); }
    std::vector<int> Pattern() {
        std::vector<int> map(Fuses());
        for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = (n * 7 + 3) % 5 < 2;
        if (Fuses() > 71648) map[71648] = 0;  // no cell
        return map;
    }
};

class TwoPassEpldRoundTrip : public TwoPassEpldBench, public ::testing::WithParamInterface<LaneRun> {};

TEST_P(TwoPassEpldRoundTrip, AJedecFileGoesToTheChipAndBackAndTheSecurityCellRefusesThePart) {
    Attach(GetParam().device, GetParam().model);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    const std::vector<int> map = Pattern();
    const std::string in = WriteJedecMap(map, 172);
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // With the extra blocks one fuse has no cell: say so.
    const bool hole = std::string(GetParam().device) == "EPLD-12LANE(ADAPTED)";
    EXPECT_EQ(ui.LogHas("Fuse 71648 has no cell in this device: it was not written."), hole) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(ui.LogHas("Fuse 71648 has no cell in this device: it was not checked."), hole) << ui.LogText();
    for (const TwoPassEpldLane& l : TwoPassEpldLanes())
        ASSERT_EQ(ChipLane(l), map[static_cast<std::size_t>(l.fuse)]) << "chip, fuse " << l.fuse;
    ASSERT_NO_FATAL_FAILURE(ExpectProgrammedPartReadsBackAs(in, map));

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Cells().Secured());
    FillMap(0);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, TwoPassEpldRoundTrip,
                         ::testing::Values(LaneRun{"EPLD-12LANE", 0}, LaneRun{"EPLD-12LANE", 8}, LaneRun{"EPLD-12LANE(ADAPTED)", 4},
                                           LaneRun{"EPLD-12LANE(ADAPTED)", 0}),
                         [](const auto& info) { return LaneRunName(info.param); });

// A cell that needs four pulses in pass 0 takes a 900-us overprogram pulse
// and sets the largest index to 3; the second pass finds every cell as
// wanted and pulses nothing.
TEST_F(TwoPassEpldBench, PassZeroKeepsTheLargestPulseCount) {
    Attach("EPLD-12LANE", 0);
    svVfyAfterPgm.Set(0);  // the verify's power-up would start the counts afresh
    const auto lanes = TwoPassEpldLanes();
    const TwoPassEpldLane& target = lanes[5000];
    Cells().NeedPulses(sim::LaneCellId(KeyOf(target), target.lane), 4);
    FillMap(0);
    SetBufBit(static_cast<std::uint32_t>(target.fuse), 1);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(MaxPulse_245, 3);
    EXPECT_EQ(Pass_245, 1);
    const std::vector<std::uint64_t> w = PulseWidths(24);
    const auto over = std::find_if(w.begin(), w.end(), [](std::uint64_t x) { return x >= 900 && x < 2000; });
    ASSERT_NE(over, w.end());
    EXPECT_EQ(std::count_if(w.begin(), w.end(), [](std::uint64_t x) { return x >= 900; }), 1)
        << "no cell fell back in pass 1";
    EXPECT_EQ(Cells().PulsesGiven(sim::LaneCellId(KeyOf(target), target.lane)), 5);
}

// A cell that never programs fails pass 0 after 125 pulses, and pass 1 is
// not started.
TEST_F(TwoPassEpldBench, ACellThatWillNotProgramEndsTheFirstPass) {
    Attach("EPLD-12LANE", 0);
    const auto lanes = TwoPassEpldLanes();
    const TwoPassEpldLane& target = lanes[700];
    faults->stuckBitAddr = KeyOf(target);
    faults->stuckBitMask = 1u << target.lane;
    FillMap(0);
    SetBufBit(static_cast<std::uint32_t>(target.fuse), 1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Pass_245, 0);
    EXPECT_EQ(Cells().PulsesGiven(sim::LaneCellId(KeyOf(target), target.lane)), 125);
    faults->stuckBitMask = 0;
}

}  // namespace
}  // namespace fennick::test
