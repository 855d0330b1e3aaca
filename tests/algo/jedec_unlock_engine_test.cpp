#include <gmock/gmock.h>

#include <utility>
#include <vector>

#include "algo/parallel/jedec_unlock_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "jedec_engine_bench.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

// Word-wide JEDEC flash with the sector unlock mode (algorithm 55) on the
// simulated Yorvane-III's parallel-bus engine.
class JedecUnlockEngine : public JedecWordEngineBench {
protected:
    JedecUnlockEngine() : JedecWordEngineBench(JedecUnlockOptionRoutines, "AT49BV6416", 0xFFF0, 0x1000F) {}
};

TEST_F(JedecUnlockEngine, AutoThenReadGiveBackTheInput) {
    auto& m = prog->board().Sock().chip->Array();
    std::fill(m.begin(), m.end(), 0x00);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(Buffer16[w - ChipStart], Pattern(w));
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

// A part under 64 K words still polls its chip erase (one unit of tries),
// and one that never finishes fails it unpowered.
TEST_F(JedecUnlockEngine, ASmallPartStillPollsItsChipErase) {
    ui.traceVisible = true;
    svIdCheck.Set(0);
    CurDev.Size = 0x8000;
    prog->faults().chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_THAT(ui.trace, ::testing::Contains(::testing::StartsWith("0 0x")));
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecUnlockEngine, TheUnlockModeUnlocksEachSectorAndWritesPairsSkippingBlankOnes) {
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    CurDev.DevFlags = 0x100;
    Range(0x7FFC, 0x8003);  // across the sector boundary at 8000h words
    Buffer16[2] = Buffer16[3] = 0xFFFF;  // a blank pair
    Buffer16[4] = 0xFFFF;                // half a blank pair
    prog->trace().Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w)
        EXPECT_EQ(ChipWord(w), Buffer16[w - ChipStart]) << std::hex << w;
    const auto w = BusWrites();
    using P = std::pair<std::uint32_t, int>;
    const std::vector<P> head{{0x5555, 0xAA}, {0x7FFC, 0x70}, {0x5555, 0xAA}, {0x8000, 0x70},
                              {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xE0}, {0x0, 0x01}};
    ASSERT_GE(w.size(), head.size());
    EXPECT_EQ(std::vector(w.begin(), w.begin() + static_cast<long>(head.size())), head);
    const std::vector<P> pairs(w.begin() + static_cast<long>(head.size()), w.end());
    const std::vector<P> dual{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA1}};
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), P(0x5555, 0xA1)), 3) << "the blank pair is skipped";
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), P(0x8000, 0xFF)), pairs.end()) << "half-blank pair written whole";
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

// A range that starts or ends inside a pair: the chip takes a pair whole or
// not at all, so the lone word goes with FFFFh beside it.
TEST_F(JedecUnlockEngine, ALoneWordAtEitherEndOfTheRangeIsProgrammedInItsPair) {
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    CurDev.DevFlags = 0x100;
    Range(0x7FFD, 0x8002);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w)
        EXPECT_EQ(ChipWord(w), Buffer16[w - ChipStart]) << std::hex << w;
    EXPECT_EQ(ChipWord(0x7FFC), 0xFFFF);
    EXPECT_EQ(ChipWord(0x8003), 0xFFFF);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecUnlockEngine, TheDialogLocksTheMarkedGroupsAtTheReadLevelAndTheyRefuseWork) {
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[8] = 1;  // the first 32 K-word sector
    ASSERT_EQ(Routine("PgmSecProtY3_55"), 1) << ui.LogText();
    std::fill(marks.begin(), marks.end(), 0);
    ASSERT_EQ(Routine("RdSecProtY3_55"), 1);
    for (int g = 0; g < 12; ++g) EXPECT_EQ(marks[g], g == 8 ? 1 : 0) << g;
    svEraseBeforePgm.Set(0);
    Range(0x8000, 0x800F);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x8000), 0xFFFF);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_FALSE(SectorUnlockPinMap(48, 313, 1));
    EXPECT_FALSE(SectorUnlockPinMap(44, 0, 1));
}

}  // namespace
}  // namespace fennick::test
