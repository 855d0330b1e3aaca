// One-time word arrays on simulated programmers with the lane-cell model: the
// maps, a JEDEC file to the chip and back, security and its check, the pulses
// a word takes, a word that will not program, an abort, and the makers whose
// words cannot all be addressed.
#include "algo/cpld/otp_word_array.h"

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

TEST(OtpWordArrayMaps, EveryMapCoversItsFusesOnceEach) {
    struct Case {
        int algo;
        std::uint32_t fuses;
    };
    for (const Case c : {Case{276, 2048}, Case{277, 2560}, Case{278, 1600}}) {
        SCOPED_TRACE(c.algo);
        const OtpArrayShape s = OtpArrayShapeOf(c.algo);
        std::set<std::uint32_t> fuses, words;
        for (int r = 0; r < s.rows; ++r)
            for (int col = 0; col < s.columns; ++col) {
                EXPECT_TRUE(words.insert(OtpArrayAddress(c.algo, r, col)).second) << "word twice";
                for (int l = 0; l < s.lanes; ++l) {
                    const std::uint32_t f = OtpArrayFuse(c.algo, r, col, l);
                    ASSERT_LT(f, c.fuses);
                    EXPECT_TRUE(fuses.insert(f).second) << "fuse " << f << " twice";
                }
            }
        EXPECT_EQ(fuses.size(), c.fuses);
    }
    // Worked by hand: 256 L + 32 row + column, 320 L + 40 row + column,
    // 160 L + 40 row + column.
    EXPECT_EQ(OtpArrayFuse(276, 7, 31, 7), 2047u);
    EXPECT_EQ(OtpArrayFuse(276, 1, 2, 3), 802u);
    EXPECT_EQ(OtpArrayFuse(277, 2, 39, 1), 439u);
    EXPECT_EQ(OtpArrayFuse(278, 3, 0, 9), 1560u);
    EXPECT_EQ(OtpArrayAddress(278, 3, 39), 39u | 3u << 6);
}

class OtpWordArrayBench : public LaneCellsBench {
protected:
    std::uint32_t CellId(int r, int c, int lane) const {
        return sim::LaneCellId(OtpArrayAddress(CurDev.Algo, r, c), lane);
    }
    int ChipLane(int r, int c, int lane) { return ChipLaneAt(OtpArrayAddress(CurDev.Algo, r, c), lane); }
};

class OtpWordArrayRoundTrip : public OtpWordArrayBench, public ::testing::WithParamInterface<LaneRun> {};

TEST_P(OtpWordArrayRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityIsChecked) {
    Attach(GetParam().device, GetParam().model);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    const std::string in = WriteJedec();
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    const OtpArrayShape s = OtpArrayShapeOf(CurDev.Algo);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c)
            for (int l = 0; l < s.lanes; ++l)
                ASSERT_EQ(ChipLane(r, c, l), map[OtpArrayFuse(CurDev.Algo, r, c, l)]) << r << " " << c << " " << l;
    EXPECT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    ASSERT_NO_FATAL_FAILURE(ExpectProgrammedPartReadsBackAs(in, map));

    // The check after security follows and passes: every fuse reads 1.
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Cells().Secured());
    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << n;
}

INSTANTIATE_TEST_SUITE_P(Devices, OtpWordArrayRoundTrip,
                         ::testing::Values(LaneRun{"PALC16L8", 0}, LaneRun{"PALC16L8", 8}, LaneRun{"PALC16R8", 4},
                                           LaneRun{"PALC20L8", 0}, LaneRun{"PALC20L8", 8}, LaneRun{"PALC20L10", 0},
                                           LaneRun{"PALC20L10", 9}),
                         [](const auto& info) { return LaneRunName(info.param); });

// A word already as wanted takes no pulse; one that holds after its second
// pulse takes an 800-us overprogram pulse; one that never holds fails after
// 19 with its last fuse named, as does a programmed fuse the buffer no
// longer wants.
TEST_F(OtpWordArrayBench, PulsesAWordTakes) {
    for (const int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("PALC20L10", model);
        svVfyAfterPgm.Set(0);
        Cells().NeedPulses(CellId(1, 2, 3), 2);
        FillMap(0);
        SetBufBit(OtpArrayFuse(CurDev.Algo, 1, 2, 3), 1);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const std::vector<std::uint64_t> w = PulseWidths(25);
        ASSERT_EQ(w.size(), 3u) << "only the word with a fuse to program is pulsed";
        EXPECT_GE(w[0], 100u);
        EXPECT_LT(w[0], 800u);
        EXPECT_GE(w[2], 800u);
        EXPECT_LT(w[2], 1900u);
        EXPECT_EQ(Cells().PulsesGiven(CellId(1, 2, 3)), 3);

        faults->stuckBitAddr = OtpArrayAddress(CurDev.Algo, 2, 5);
        faults->stuckBitMask = 1u << 4;
        SetBufBit(OtpArrayFuse(CurDev.Algo, 2, 5, 4), 1);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.FailAddr, OtpArrayFuse(CurDev.Algo, 2, 5, 9)) << "the word's last fuse";
        EXPECT_EQ(Cells().PulsesGiven(sim::LaneCellId(faults->stuckBitAddr, 4)), 19);
        faults->stuckBitMask = 0;

        SetBufBit(OtpArrayFuse(CurDev.Algo, 2, 5, 4), 0);
        SetBufBit(OtpArrayFuse(CurDev.Algo, 1, 2, 3), 0);
        EXPECT_EQ(Run(kCmdProgram), -1) << "a programmed fuse stays programmed";
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.FailAddr, OtpArrayFuse(CurDev.Algo, 1, 2, 3));
    }
}

// An abort confirmed while programming stops before the next pulse.
TEST_F(OtpWordArrayBench, AnAbortStopsProgrammingBeforeTheNextPulse) {
    Attach("PALC16L8", 0);
    FillMap(1);
    {
        EscAtPercent esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(ChipLane(0, 0, 0), 1);
    EXPECT_EQ(ChipLane(7, 31, 7), 0) << "the last word had no pulse";
}

// An abort confirmed during a read or a verify ends the walk with 3 on both
// transports; the read changes only the fuses it really read.
TEST_F(OtpWordArrayBench, AnAbortEndsAReadOrVerifyWalk) {
    for (const int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("PALC16L8", model);
        FillMap(1);
        {
            EscAtPercent esc(40);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        }
        EXPECT_EQ(GetBufBit(Fuses() - 1), 1) << "a fuse after the abort is left alone";
        EXPECT_EQ(GetBufBit(0), 0) << "a fuse read before it holds the chip's value";
        FillMap(0);
        {
            EscAtPercent esc(40);
            EXPECT_EQ(Run(kCmdVerify), 3) << esc.LogText();
        }
    }
}

// Record 277 reaches every word only on its SAMSUNG parts: another maker's
// part is refused before any supply.
TEST_F(OtpWordArrayBench, AWordArrayWhoseWordsCannotAllBeAddressedIsRefused) {
    Attach("PALC20L8", 0);
    for (const int maker : {2, 9}) {
        CurMfgNo = maker;
        trace->Clear();
        EXPECT_EQ(RdOtpArray_277(2), -1);
        EXPECT_EQ(PgmOtpArray_277(), -1);
        EXPECT_EQ(SecOtpArray_277(), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        ExpectNothingSwitchedOn();
    }
}

// Record 276 on an AMD part: 4.3 V to read on the USB models, 5.0 V to
// program, 14.0 V on the holding pin.
TEST_F(OtpWordArrayBench, AnAmdPartReadsAtItsOwnSupply) {
    Attach("PALC16L8", 8);
    CurMfgNo = 2;
    trace->Clear();
    EXPECT_EQ(RdOtpArray_276(0), 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, 43);
    EXPECT_EQ(PgmOtpArray_276(), 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, 50);
    bool hold14 = false;
    for (const auto& e : trace->Events()) hold14 = hold14 || (e.kind == sim::TraceKind::Supply && e.b == 14000);
    EXPECT_TRUE(hold14);
}

}  // namespace
}  // namespace fennick::test
