// The word-wide EPROMs of the USB models without the bus engine: the
// catalogue rows with their chip models through the sequencer, the
// refusals before any supply, and the family's own register steps beside
// those of its bus-engine twin.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/word_eprom_bench.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return WordPattern(a); }

class EpromWordUsb : public WordEpromBench {
protected:
    EpromWordUsb() {
        rowModels = 0x06;
        model = 5;
    }
    // The row of that name on the USB models without the bus engine.
    void Use(const std::string& name, bool erasable = false) { UseRow(name, rowModels, model, erasable); }
};

// Blank check, program, verify and read back on each socket scheme's part;
// the range starts inside the part, crosses a chunk, and nothing outside it
// is programmed.
TEST_F(EpromWordUsb, EachSchemeProgramsVerifiesAndReadsBack) { RoundTripEachScheme(); }

// The signature with 12 V on the scheme's A9 pin checked at the start of
// Auto; a wrong one stops Auto.
TEST_F(EpromWordUsb, AutoChecksTheSignature) { SignatureAtAuto(); }

// A bit stuck at 1 fails the program at its own word after pg.Retry - 1
// passes (24 pulses at pg.Retry 25), also when it is the last word; the
// M27V160 parts stop after their single pass, still failing.
TEST_F(EpromWordUsb, AStuckBitFailsAtItsWordAfterTheRetryBudget) {
    struct Case {
        const char* name;
        std::uint32_t stuck, last;
        int pulses;
    };
    const Case cases[] = {
        {"M27C1024", 0x123, 0x3FF, 24},
        {"M27C1024", 0x3FF, 0x3FF, 24},
        {"M27C322", 0x123, 0x3FF, 24},
        {"M27V160", 0x10, 0x1F, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stuck));
        const bool v160 = std::string(c.name) == "M27V160";
        Use(v160 ? "M27C160" : c.name);
        if (v160) CurDevName = c.name;  // the one-pass parts are told by name
        pg.Retry = 25;
        pg.Topwp = 0;
        Range(0, c.last);
        for (std::uint32_t a = 0; a <= c.last; ++a) SetWord(a, a == c.stuck ? 0x0000 : 0xFFFF);
        faults->stuckBitAddr = c.stuck;
        faults->stuckBitMask = 0x80;
        StepView view;
        view.writes = {3, 4};
        ui.trace.clear();
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, c.stuck);
        const Steps steps = StepsOf(*trace, view);
        if (std::string(c.name) == "M27C1024") {
            EXPECT_EQ(CountStep(steps, "r4=11"), c.pulses);
        }
        const bool retryTrace = std::any_of(ui.trace.begin(), ui.trace.end(),
                                            [](const std::string& t) { return t.starts_with("Addr:") && t.find("Retry:") != std::string::npos; });
        EXPECT_EQ(retryTrace, c.pulses > 1);
        faults->stuckBitMask = 0;
    }
}

// Words equal to the blank value get no pulse, neither in the passes nor in
// over-programming; a word that verifies in its first pass gets one more
// pulse of the over-program width (n x Topwp with Topwpm).
TEST_F(EpromWordUsb, BlankWordsAreNeverPulsedAndOverProgramFollows) {
    Use("M27C1024");
    Range(0, 7);
    pg.Topwp = 300;
    pg.Topwpm = 1;
    for (std::uint32_t a = 0; a < 8; ++a) SetWord(a, a == 2 || a == 5 ? 0x1234 : 0xFFFF);
    StepView view;
    view.writes = {4};
    view.waitsFrom = 100;
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const Steps steps = StepsOf(*trace, view);
    EXPECT_EQ(CountRun(steps, {"r4=11", "wait 100", "r4=15"}), 2) << Join(steps);
    EXPECT_EQ(CountRun(steps, {"r4=11", "wait 300", "r4=15"}), 2) << Join(steps);
    EXPECT_EQ(ChipWord(2), 0x1234);
    EXPECT_EQ(ChipWord(3), 0xFFFF);
}

// A confirmed abort stops the program with "User break." (3), unpowered,
// before the chip's last chunk.
TEST_F(EpromWordUsb, AnAbortEndsTheProgram) {
    Use("M27C1024");
    Range(0, 0xFFFF);
    for (std::uint32_t a = 0; a <= 0xFFFF; ++a) SetWord(a, Pattern(a));
    EscOnTrace esc("pg.Retry:");  // ESC once the set-up runs, confirmed
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    EXPECT_EQ(ChipWord(0xFFFF), 0xFFFF);
}

// A logic configuration outside the family's table is refused before any
// supply is switched, in every entry.
TEST_F(EpromWordUsb, AnUnlistedLogicConfigurationIsRefusedBeforePower) {
    Use("M27C1024", true);
    Range(0, 0xFF);
    ASSERT_EQ(Run(kCmdRead), 1) << "the listed scheme first";
    CurDevEntry.DownNo = 6;
    svIdCheck.Set(1);  // Auto begins with the signature read
    for (int cmd : {kCmdProgram, kCmdRead, kCmdErase, kCmdAuto}) {
        SCOPED_TRACE(cmd);
        StepRecorder rec(*trace);
        EXPECT_NE(Run(cmd), 1);
        EXPECT_TRUE(ui.LogHas("logic configuration 6 is not one of this family's")) << ui.LogText();
        const Steps steps = StepsOf(*trace, StepView{});
        EXPECT_EQ(CountStep(steps, "vcc+"), 0) << Join(steps);
        EXPECT_EQ(CountStep(steps, "gnd+"), 0) << Join(steps);
    }
}

// The erase: no pulse for a part that reads blank; a part that never
// erases fails after 20 blank checks and 20 pulses of 50 ms with the
// supply on the erase pin, the socket off.
TEST_F(EpromWordUsb, TheEraseChecksBlankBeforeEachPulse) {
    Use("M27C1024", true);
    Range(0, 0xFF);
    StepView view;
    view.waitsFrom = 50000;
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(CountStep(StepsOf(*trace, view), "vpp35+"), 0);
    }
    Chip()[10] = 0x00;
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdErase), -1);
        const Steps steps = StepsOf(*trace, view);
        EXPECT_EQ(CountRun(steps, {"vpp35+", "wait 50000", "vpp35-"}), 20) << Join(steps);
    }
}

// The family's own steps on the register logic, pulse form by form, and
// that neither they nor the bus engine's steps cross to the other
// transport: the same M27C1024 row on the bus-engine model programs by the
// engine's register 123, never by register 4.
TEST_F(EpromWordUsb, EachPulseFormKeepsItsOwnSteps) {
    for (std::uint32_t a = 0; a < 4; ++a) SetWord(a, static_cast<std::uint16_t>(0x1110 * (a + 1)));
    StepView view;
    view.writes = {3, 4, 5, 6, 123};
    view.supplies = {1, 2};
    {
        SCOPED_TRACE("PGM# pulses (15)");
        Use("M27C1024");
        Range(0, 3);
        pg.Topwp = 0;
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const Steps steps = StepsOf(*trace, view);
        EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=0", "gnd+"},
                                           {"vcc+"},
                                           {"r4=15", "r3=255", "r3=254", "vpp5+", "L1=127", "r5=23"},
                                           {"r4=11", "r4=15"},
                                           {"r4=79", "r4=15"},
                                           {"r3=255", "vpp5-"},
                                           {"vcc-", "gnd-"}}))
            << Join(steps);
        EXPECT_EQ(CountStep(steps, "r4=11"), 4);
        EXPECT_EQ(CountStep(steps, "r123=16"), 0);
    }
    {
        SCOPED_TRACE("CE# pulses (16)");
        Use("M27C4096");
        Range(0, 3);
        pg.Topwp = 0;
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const Steps steps = StepsOf(*trace, view);
        EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=1"},
                                           {"r3=255"},
                                           {"vpp5+", "L1=127", "r5=23"},
                                           {"r3=254", "r3=255"},
                                           {"r3=254", "r4=79", "r4=15", "r3=255"}}))
            << Join(steps);
        EXPECT_EQ(CountStep(steps, "r4=11"), 0);
    }
    {
        SCOPED_TRACE("supply per pulse (33)");
        Use("M27C322");
        Range(0, 3);
        pg.Topwp = 0;
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const Steps steps = StepsOf(*trace, view);
        EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=127", "L2=127"},
                                           {"vpp16+", "r5=23", "r3=254", "r3=255", "r5=55", "vpp16-"},
                                           {"L1=0", "L2=0"}}))
            << Join(steps);
        EXPECT_EQ(CountStep(steps, "vpp16+"), 4) << "one pass: every word read back right";
    }
    {
        SCOPED_TRACE("the bus-engine twin");
        const DeviceEntry* e = FindDevice("M27C1024");
        for (const auto& d : DeviceList)
            if (d.Name == "M27C1024" && (d.Models & 0x01) != 0) e = &d;
        ASSERT_TRUE(FamilyBench::Use(*e, 8)) << ui.LogText();
        Range(0, 3);
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const Steps steps = StepsOf(*trace, view);
        EXPECT_EQ(CountStep(steps, "r123=16"), 1) << Join(steps);
        EXPECT_EQ(CountStep(steps, "r4=11"), 0) << Join(steps);
        EXPECT_EQ(CountStep(steps, "r4=79"), 0) << Join(steps);
    }
}

}  // namespace
}  // namespace fennick::test
