// The one-time array blown a fuse at a time, on simulated programmers with
// its bit-blow model: the walk, a JEDEC file to the chip and back, reads that
// never pulse, a fuse that will not blow, and the security fuse's result.
#include "algo/cpld/otp_bit_array.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/op_state.h"
#include "lane_cells_bench.h"

namespace fennick::test {
namespace {

struct WalkFuse {
    int a, b, lane, select;
};

std::vector<WalkFuse> Walk() {
    std::vector<WalkFuse> w;
    ForEachOtpBitArrayFuse([&w](int a, int b, int lane, int select, std::uint32_t fuse) {
        EXPECT_EQ(fuse, w.size()) << "fuses are numbered in walk order";
        w.push_back({a, b, lane, select});
        return 1;
    });
    return w;
}

std::uint32_t KeyOf(const WalkFuse& f) {
    // Pin 17 (field B bit 3) at the high voltage reads high as well.
    const auto b = static_cast<std::uint32_t>(f.b) | (f.select ? 8u : 0u);
    return static_cast<std::uint32_t>(f.a) | b << 6 | (f.select ? 1u << 10 : 0u);
}

// The walk as its table gives it, fuse by fuse in walk order: the two side
// rows on field B 3 with the select (lanes 1 and 8), each lane's select row
// and ordinary rows, and the pairs at field A 63, field B 1 and 2.
std::vector<WalkFuse> LayoutWalk() {
    constexpr int rows[] = {8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
    std::vector<WalkFuse> w;
    for (int c = 0; c < 44; ++c) w.push_back({c, 3, 1, 1});
    for (int L = 0; L < 10; ++L) {
        for (int c = 0; c < 44; ++c) w.push_back({c, 0, L, 1});
        for (int r = 0; r < rows[L]; ++r)
            for (int c = 0; c < 44; ++c) w.push_back({c, r, L, 0});
    }
    for (int c = 0; c < 44; ++c) w.push_back({c, 3, 8, 1});
    for (int L = 0; L < 10; ++L) w.push_back({63, 1, L, 1}), w.push_back({63, 2, L, 1});
    return w;
}

TEST(OtpBitArrayWalk, VisitsEachCellLaneOnceInThe22V10Order) {
    const std::vector<WalkFuse> w = Walk();
    ASSERT_EQ(w.size(), 5828u);
    std::set<std::pair<std::uint32_t, int>> cells;
    std::map<int, int> perLane;
    for (std::size_t f = 0; f < w.size(); ++f) {
        EXPECT_TRUE(cells.insert({KeyOf(w[f]), w[f].lane}).second) << "fuse " << f;
        if (f >= 44 && f < 5764) ++perLane[w[f].lane];
    }
    EXPECT_EQ(perLane[4], 17 * 44) << "select row and 16 rows";
    EXPECT_EQ(perLane[0], 9 * 44);
    // The side rows, then each lane's select row where the 22V10 map has it.
    EXPECT_EQ(w[0].lane, 1);
    EXPECT_EQ(w[43].b, 3);
    EXPECT_EQ(w[44].lane, 0);
    EXPECT_EQ(w[440].lane, 1);
    EXPECT_EQ(w[440].b, 0);
    EXPECT_EQ(w[440].select, 1);
    EXPECT_EQ(w[5368].lane, 9);
    EXPECT_EQ(w[5764].lane, 8);
    EXPECT_EQ(w[5808].a, 63);
    EXPECT_EQ(w[5827].lane, 9);
    EXPECT_EQ(w[5827].b, 2);
}

class OtpBitArrayBench : public LaneCellsBench {
protected:
    int ChipFuseAt(const WalkFuse& f) { return ChipLaneAt(KeyOf(f), f.lane); }
    int Blown() {
        int n = 0;
        for (const WalkFuse& f : Walk()) n += ChipFuseAt(f);
        return n;
    }
};

class OtpBitArrayRoundTrip : public OtpBitArrayBench, public ::testing::WithParamInterface<int> {};

TEST_P(OtpBitArrayRoundTrip, AJedecFileGoesToTheChipAndBackAndReadsNeverBlow) {
    Attach("TIBPAL22V10", GetParam());
    // Every read type on a fresh part: nothing blows.
    for (const int cmd : {kCmdBlankCheck, kCmdRead, kCmdVerify}) Run(cmd);
    if (GetParam() == 0) {
        EXPECT_EQ(RdOtpBitArray_275(6), -1) << "a blank part fails the check after security";
        EXPECT_EQ(RdOtpBitArray_275(4), 1);
    }
    EXPECT_EQ(Blown(), 0) << "no read type pulses";

    const std::string in = WriteJedec();
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    const std::vector<WalkFuse> w = Walk();
    for (std::size_t f = 0; f < w.size(); ++f) ASSERT_EQ(ChipFuseAt(w[f]), map[f]) << "chip fuse " << f;
    // Every fuse where the walk table puts it, and no other fuse blown.
    const std::vector<WalkFuse> layout = LayoutWalk();
    ASSERT_EQ(layout.size(), Fuses());
    int wanted = 0;
    for (std::size_t f = 0; f < layout.size(); ++f) {
        ASSERT_EQ(ChipFuseAt(layout[f]), map[f]) << "layout, fuse " << f;
        wanted += map[f];
    }
    int onChip = 0;
    for (std::size_t b = 0; b + 1 < Chip().size(); ++b) onChip += std::popcount(Chip()[b]);
    EXPECT_EQ(onChip, wanted) << "fuses blown outside the layout";
    EXPECT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    // The first fuse in walk order that reads 1.
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    std::uint32_t first = 0;
    while (!map[first]) ++first;
    EXPECT_EQ(OpState.FailAddr, first);
    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Cells().Secured());
    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "a secured part reads blown at " << n;
}

INSTANTIATE_TEST_SUITE_P(Models, OtpBitArrayRoundTrip, ::testing::Values(0, 8, 4));

// Programming: a map of zeros blows nothing and visits every fuse; a fuse
// that already reads 1 is not pulsed again; one that will not blow fails
// after 125 attempts and is the fuse named; the security fuse gives its own
// result.
TEST_F(OtpBitArrayBench, BlowsOnlyWhatItMustAndNamesTheFirstFailingFuse) {
    Attach("TIBPAL22V10", 0);
    svVfyAfterPgm.Set(0);
    FillMap(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Blown(), 0);

    const std::vector<WalkFuse> w = Walk();
    SetBufBit(100, 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const std::uint32_t id100 = sim::LaneCellId(KeyOf(w[100]), w[100].lane);
    EXPECT_EQ(Cells().PulsesGiven(id100), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Cells().PulsesGiven(id100), 1) << "a blown fuse is not pulsed again";

    faults->stuckBitAddr = KeyOf(w[3000]);
    faults->stuckBitMask = 1u << w[3000].lane;
    SetBufBit(3000, 1);
    SetBufBit(4000, 1);
    OpState.FailAddr = 0;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.FailAddr, 3000u);
    EXPECT_EQ(Cells().PulsesGiven(sim::LaneCellId(KeyOf(w[3000]), w[3000].lane)), 125);
    EXPECT_EQ(ChipFuseAt(w[4000]), 0) << "the walk ended at the failing fuse";

    faults->stuckBitAddr = 63 | (5u | 8u) << 6 | 1u << 10;
    faults->stuckBitMask = 1u << 1;
    trace->Clear();
    EXPECT_EQ(Run(kCmdSecurity), -1) << "the security fuse did not blow";
    EXPECT_FALSE(Cells().Secured());
    EXPECT_EQ(PulseWidths(25).size(), 2u) << "the security fuse is read as any fuse, then given one attempt";
    faults->stuckBitMask = 0;
}

TEST_F(OtpBitArrayBench, AnAbortWhileProgrammingEndsTheWalk) {
    Attach("TIBPAL22V10", 0);
    FillMap(1);
    {
        EscAtPercent esc(20);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    }
    const std::vector<WalkFuse> w = Walk();
    EXPECT_EQ(ChipFuseAt(w[0]), 1);
    EXPECT_EQ(ChipFuseAt(w[5827]), 0);
}

}  // namespace
}  // namespace fennick::test
