#include <gmock/gmock.h>

#include <utility>
#include <vector>

#include "algo/parallel/jedec_boot16_engine.h"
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

// Word-wide boot-block flash (algorithm 41) and the sector protection of
// algorithm 52 on the simulated Yorvane-III's parallel-bus engine.
class JedecBoot16Engine : public JedecWordEngineBench {
protected:
    JedecBoot16Engine() : JedecWordEngineBench(JedecBoot16OptionRoutines, "AT49F1025", 0x1FF0, 0x200F) {}
};

TEST_F(JedecBoot16Engine, AutoThenReadGiveBackTheInputByEngineAndBySoftwareCycles) {
    for (int sub : {0, 2}) {
        SCOPED_TRACE(sub);
        SubAlgo1 = static_cast<std::uint8_t>(sub);
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0x00);
        Range(0x1FF0, 0x200F);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_FALSE(prog->board().AnySupplyOn());
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(Buffer16[w - ChipStart], Pattern(w));
    }
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecBoot16Engine, TheLockoutIsWrittenAndReadAndThenRefusesTheBootBlock) {
    ASSERT_EQ(Routine("RdBootBlockY3_41"), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
    prog->trace().Clear();
    ASSERT_EQ(Routine("PgmBootBlockY3_41"), 1);
    const std::vector<std::pair<std::uint32_t, int>> lockout{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                                             {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x40}};
    EXPECT_EQ(BusWrites(), lockout);
    ASSERT_EQ(Routine("RdBootBlockY3_41"), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();
    svEraseBeforePgm.Set(0);
    Range(0x10, 0x1F);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x10), 0xFFFF);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecBoot16Engine, TwelveVoltsOnResetProgramTheLockedBootBlockOnlyWithTheOverride) {
    ASSERT_EQ(Routine("PgmBootBlockY3_41"), 1);
    svEraseBeforePgm.Set(0);
    SubAlgo1 = 1;
    // Enabled, then disabled again: the lockout outlives the override.
    for (int override : {1, 0}) {
        SCOPED_TRACE(override);
        ProtectOverride = override;
        Range(override ? 0x10 : 0x20, override ? 0x1F : 0x2F);
        EXPECT_EQ(Run(kCmdProgram), override ? 1 : -1) << ui.LogText();
        EXPECT_EQ(ChipWord(ChipStart), override ? Pattern(ChipStart) : 0xFFFF);
        EXPECT_FALSE(prog->board().AnySupplyOn());
    }
    ProtectOverride = 0;
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecBoot16Engine, TheSectorDialogReadOnlyReadsAndItsWriteProtectsTheMarkedGroups) {
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[1] = 1;
    ASSERT_EQ(Routine("SecProtCbY3"), 1) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    // The Read writes nothing and changes no mark but by what it reads.
    marks[0] = 1;
    marks[1] = 0;
    prog->trace().Clear();
    ASSERT_EQ(Routine("RdSecProtY3_52"), 1) << ui.LogText();
    EXPECT_TRUE(BusWrites().empty());
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[1], 1);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST(JedecBoot16Pins, MapsByPackage) {
    EXPECT_EQ(BootBlock16PinMap(44, true)->C(kCtrlCe), 5);
    EXPECT_EQ(BootBlock16PinMap(44, false)->C(kCtrlReset), 46);
    EXPECT_EQ(BootBlock16PinMap(40, false)->Addr[8], 43);
    EXPECT_FALSE(BootBlock16PinMap(32, false));
}

}  // namespace
}  // namespace fennick::test
