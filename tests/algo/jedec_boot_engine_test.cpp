#include <gmock/gmock.h>

#include <utility>
#include <vector>

#include "algo/parallel/jedec_boot_engine.h"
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

// Byte-wide boot-block flash (algorithm 40) on the simulated Yorvane-III's
// parallel-bus engine.
class JedecBootEngine : public JedecEngineBench {
protected:
    JedecBootEngine() : JedecEngineBench(JedecBootEngineOptionRoutines) {}
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = ChipEnd - ChipStart;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) Buffer8[a - ChipStart] = Pattern(a);
    }
    static std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a - ChipStart) * 37u + 11u); }
    std::uint8_t Chip(std::uint32_t a) { return prog->board().Sock().chip->Array()[a]; }
};

TEST_F(JedecBootEngine, AutoThenReadGiveBackTheInput) {
    for (const char* name : {"SST39SF040", "AT49F002T"}) {
        SCOPED_TRACE(name);
        Select(name);
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0x00);
        Range(0xFF00, 0x100FF);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_FALSE(prog->board().AnySupplyOn());
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip(a), Pattern(a)) << std::hex << a;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) Buffer8[a - ChipStart] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Buffer8[a - ChipStart], Pattern(a));
        EXPECT_THAT(Errors(*prog), IsEmpty());
    }
}

TEST_F(JedecBootEngine, EachEndOfTheW39LHasItsOwnLockout) {
    Select("W39L040");
    prog->trace().Clear();
    ASSERT_EQ(Routine("RdBootBlockY3_40"), 1);
    // Both bits in one autoselect; the reset's short address keeps the top bits of 7FFF2h.
    const std::vector<std::pair<std::uint32_t, int>> read{
        {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}, {0x70000, 0xF0}};
    EXPECT_EQ(BusWrites(), read);
    EXPECT_TRUE(ui.LogHas("Bottom Boot block lockout disabled.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Top Boot block lockout disabled.")) << ui.LogText();
    prog->trace().Clear();
    ASSERT_EQ(Routine("PgmBootBlockY3_40_1"), 1) << ui.LogText();
    const std::vector<std::pair<std::uint32_t, int>> top{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA},
                                                         {0x2AAA, 0x55}, {0x5555, 0x40}, {0x7FFFF, 0x00}};
    EXPECT_EQ(BusWrites(), top);
    ASSERT_EQ(Routine("RdBootBlockY3_40"), 1);
    EXPECT_TRUE(ui.LogHas("Top Boot block lockout enabled.")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Bottom Boot block lockout enabled.")) << ui.LogText();
    // The top block refuses the program, the bottom one takes it.
    svEraseBeforePgm.Set(0);
    Range(0x7FF00, 0x7FF0F);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip(0x7FF00), 0xFF);
    Range(0x100, 0x10F);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_EQ(Chip(0x100), Pattern(0x100));
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

// The SST route of the dialog on the stand-in that takes its commands: 95h
// reads the state, 70h at 5555h protects the bottom block, at 2AAAh the top
// one; a protected block refuses program and erase.
TEST_F(JedecBootEngine, TheSstBlockProtectionReadsAndProtectsEachEnd) {
    Select("FLASH8-BP040");
    ASSERT_EQ(Routine("RdBootBlockY3_40"), 1);
    EXPECT_TRUE(ui.LogHas("Block protection disabled.")) << ui.LogText();
    prog->trace().Clear();
    ASSERT_EQ(Routine("PgmBootBlockY3_40_1"), 1) << ui.LogText();
    const std::vector<std::pair<std::uint32_t, int>> top{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                                         {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x2AAA, 0x70}};
    EXPECT_EQ(BusWrites(), top);
    ASSERT_EQ(Routine("RdBootBlockY3_40"), 1);
    EXPECT_TRUE(ui.LogHas("Top block protected.")) << ui.LogText();
    ASSERT_EQ(Routine("PgmBootBlockY3_40_0"), 1) << ui.LogText();
    ASSERT_EQ(Routine("RdBootBlockY3_40"), 1);
    EXPECT_TRUE(ui.LogHas("Unknown.")) << ui.LogText();  // both ends protected
    svEraseBeforePgm.Set(0);
    for (std::uint32_t first : {0x7FF00u, 0x100u}) {
        Range(first, first + 0xF);
        EXPECT_EQ(Run(kCmdProgram), -1) << std::hex << first;
        EXPECT_EQ(Chip(first), 0xFF);
    }
    Range(0x1100, 0x110F);  // the next block up takes it
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip(0x1100), Pattern(0x1100));
    prog->board().Sock().chip->Array()[0x100] = 0x00;
    Run(kCmdErase);
    EXPECT_EQ(Chip(0x100), 0x00) << "the protected bottom block keeps its data";
    EXPECT_EQ(Chip(0x1100), 0xFF);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecBootEngine, TheLockedBootBlockRefusesWorkUnless12VOnResetOverridesIt) {
    Select("AT49F002T");
    ui.traceVisible = true;
    ASSERT_EQ(Routine("RdBootBlockY3_40"), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
    ASSERT_EQ(Routine("PgmBootBlockY3_40_0"), 1) << ui.LogText();
    ASSERT_EQ(Routine("RdBootBlockY3_40"), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());

    svEraseBeforePgm.Set(0);
    Range(0x3C000, 0x3C0FF);  // the boot block
    ProtectOverride = 0;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip(0x3C000), 0xFF);
    ProtectOverride = 1;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip(0x3C001), Pattern(0x3C001));
    ProtectOverride = 0;
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecBootEngine, EachVariantSendsItsOwnProgramAndEraseCycles) {
    Select("SST39SF040");
    svIdCheck.Set(0);
    svVfyAfterPgm.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0x10, 0x10);
    struct Case {
        int subAlgo, subAlgo1;
        std::vector<std::pair<std::uint32_t, int>> erase;
    };
    const Case cases[] = {
        {0, 0, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x10}}},
        {0, 2, {{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0x80}, {0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0x10}}},
        {1, 0, {{0, 0x30}, {0, 0x30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subAlgo * 10 + c.subAlgo1);
        SubAlgo = c.subAlgo;
        SubAlgo1 = c.subAlgo1;
        prog->trace().Clear();
        Run(kCmdErase);
        EXPECT_EQ(BusWrites(), c.erase);
        EXPECT_FALSE(prog->board().AnySupplyOn());
        // The prefix of the engine's program cycle: three cycles, or the one
        // 10h cycle after the software data protection is lifted.
        prog->trace().Clear();
        Run(kCmdProgram);
        const auto w = BusWrites();
        if (c.subAlgo == 1)
            EXPECT_EQ(w, (std::vector<std::pair<std::uint32_t, int>>{{0x0, 0x10}, {0x10, Pattern(0x10)}}));
        else if (c.subAlgo1 == 2)
            EXPECT_EQ(w, (std::vector<std::pair<std::uint32_t, int>>{{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0xA0}, {0x10, Pattern(0x10)}}));
        else
            EXPECT_EQ(w, (std::vector<std::pair<std::uint32_t, int>>{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0x10, Pattern(0x10)}}));
    }
}

TEST(JedecBootPins, MapsByPackage) {
    EXPECT_EQ(BootBlock8PinMap(32, false, 0x40000)->C(kCtrlReset), 9);
    EXPECT_EQ(BootBlock8PinMap(32, false, 0x80000)->C(kCtrlReset), kParNoCtrl);
    EXPECT_EQ(BootBlock8PinMap(32, false, 0x80000)->Addr[18], 9);
    EXPECT_EQ(BootBlock8PinMap(40, true, 0)->C(kCtrlWe), 13);
    EXPECT_EQ(BootBlock8PinMap(40, false, 0)->C(kCtrlWe), 42);
    EXPECT_EQ(BootBlock8PinMap(48, false, 0)->Addr[0], 45);
    EXPECT_FALSE(BootBlock8PinMap(28, false, 0));
}

}  // namespace
}  // namespace fennick::test
