// The word-wide EPROMs of the bus-engine models: the catalogue rows with
// their chip models through the sequencer, the refusals before any supply,
// and the family's own steps on the engine.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/word_eprom_bench.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return WordPattern(a); }

class EpromWordEngine : public WordEpromBench {
protected:
    EpromWordEngine() {
        rowModels = 0x01;
        model = 8;
    }
    // The bus-engine row of that name.
    void Use(const std::string& name, bool erasable = false) { UseRow(name, rowModels, model, erasable); }
};

// Blank check, program, verify and read back on each socket scheme's part;
// the range starts inside the part and past a 64 K-word boundary, and
// nothing outside it is programmed.
TEST_F(EpromWordEngine, EachSchemeProgramsVerifiesAndReadsBack) { RoundTripEachScheme(); }

// The signature with 12 V on A9 checked at the start of Auto, on 8 bits
// where the expected ids have no high byte; a wrong one stops Auto.
TEST_F(EpromWordEngine, AutoChecksTheSignatureReadWithHighVoltageOnA9) { SignatureAtAuto(); }

// A bit stuck at 1 fails the program at its own word in both program modes
// (the engine's own word programming, and the page passes with the supply
// switched per word), also when it is the range's last word.
TEST_F(EpromWordEngine, AStuckBitIsReportedAtItsOwnWord) {
    struct Case {
        const char* name;
        std::uint32_t stuck, last;
    };
    const Case cases[] = {
        {"M27C1024", 0x123, 0x3FF},
        {"M27C1024", 0x3FF, 0x3FF},
        {"M27C322", 0x123, 0x3FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stuck));
        Use(c.name);
        Range(0, c.last);
        for (std::uint32_t a = 0; a <= c.last; ++a) SetWord(a, static_cast<std::uint16_t>(Pattern(a) & 0xFF7F));
        faults->stuckBitAddr = c.stuck;
        faults->stuckBitMask = 0x80;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, c.stuck);
        faults->stuckBitMask = 0;
    }
}

// A logic configuration outside the family's table is refused before any
// supply is switched (it no longer takes the previous device's scheme).
TEST_F(EpromWordEngine, AnUnlistedLogicConfigurationIsRefusedBeforePower) {
    Use("M27C1024", true);
    Range(0, 0xFF);
    ASSERT_EQ(Run(kCmdRead), 1) << "the listed scheme first";
    CurDevEntry.DownNo = 6;
    for (int cmd : {kCmdProgram, kCmdRead, kCmdErase}) {
        SCOPED_TRACE(cmd);
        ui.trace.clear();
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(cmd), -1);
        EXPECT_TRUE(std::find(ui.trace.begin(), ui.trace.end(), "Wrong pin info") != ui.trace.end());
        const Steps steps = StepsOf(*trace, StepView{});
        EXPECT_EQ(CountStep(steps, "vcc+"), 0) << Join(steps);
        EXPECT_EQ(CountStep(steps, "gnd+"), 0) << Join(steps);
    }
}

// The erase of the electrically erasable kind: no pulse for a part that
// reads blank, and a non-blank part that never erases fails after 20
// blank checks with the socket off.
TEST_F(EpromWordEngine, TheEraseChecksBlankBeforeEachPulse) {
    Use("M27C1024", true);
    Range(0, 0xFF);
    StepView view;
    view.writes = {121};
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(CountStep(StepsOf(*trace, view), "r121=80"), 0) << "no 50 ms pulse";
    }
    Chip()[10] = 0x00;
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdErase), -1);
        // 50000 us = 0x0000C350: the first byte of each pulse width.
        EXPECT_EQ(CountStep(StepsOf(*trace, view), "r121=80"), 20);
    }
}

// The family's own steps on the engine: flash bus timing, the pull mode
// and BYTE# set up before VCC, the engine's word programming (high byte,
// then register 123) with VPP held, the latch read once more after the
// last word, and the power-down.
TEST_F(EpromWordEngine, WordModeStepsOnTheEngine) {
    Use("M27C1024");
    Range(0, 3);
    pg.Tpwp = 100;
    for (std::uint32_t a = 0; a < 4; ++a) SetWord(a, static_cast<std::uint16_t>(0x1110 * (a + 1)));
    SetWord(1, 0xFFFF);
    StepView view;
    view.writes = {2, 21, 100, 115, 123, 127};
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const Steps steps = StepsOf(*trace, view);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r127=1", "r115=10"},
                                       {"gnd+", "vcc+", "r100=1", "r21=0"},
                                       {"vpp5+", "r2=17", "r123=16", "r2=51", "r123=48", "r2=68", "r123=64"},
                                       {"vpp5-"},
                                       {"r100=0", "vcc-"}}))
        << Join(steps);
}

// Page mode (supply per word): each word is written with the supply
// switched on the package's VPP pin around it, the page read back with CE#
// low, and only the words that differed written again.
TEST_F(EpromWordEngine, PageModeSwitchesTheSupplyForEachWord) {
    Use("M27C322");
    Range(0, 3);
    pg.Topwp = 0;
    for (std::uint32_t a = 0; a < 4; ++a) SetWord(a, static_cast<std::uint16_t>(0x1110 * (a + 1)));
    StepView view;
    view.writes = {1, 2, 117};
    view.supplies = {1, 2};
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const Steps steps = StepsOf(*trace, view);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=127", "L2=127"},
                                       {"vpp16+", "r2=17", "r1=16", "vpp16-"},
                                       {"vpp16+", "r2=68", "r1=64", "vpp16-"},
                                       {"r117=0"},
                                       {"L1=50", "L2=50"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "vpp16+"), 4) << "one pass: every word read back right";
}

}  // namespace
}  // namespace fennick::test
