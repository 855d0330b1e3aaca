// The word-wide EPROM family on the simulated parallel-port programmers: a
// catalogue device, its chip model in the socket and the sequencer's
// operations end to end.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x9E37u + (a >> 5)) ^ 0x5AA5u); }

class EpromWordFamily : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    // The catalogue row, under another record or on another model when asked.
    void Use(const std::string& name, int algo = -1, int model = 0) {
        const DeviceEntry* found = FindDevice(name);
        ASSERT_NE(found, nullptr) << name;
        dev = *found;
        if (algo >= 0) dev.Algo = static_cast<decltype(dev.Algo)>(algo);
        dev.Models = static_cast<decltype(dev.Models)>(dev.Models | ModelBit(model));
        ASSERT_TRUE(FamilyBench::Use(dev, model)) << ui.LogText();
    }
    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | (Chip()[2 * a + 1] << 8));
    }
    int TraceCount(const std::string& prefix) const {
        return static_cast<int>(std::count_if(ui.trace.begin(), ui.trace.end(),
                                              [&](const std::string& t) { return t.starts_with(prefix); }));
    }
    // Word a of the whole buffer (it is paged: the window holds 0x8000 words).
    static void SetWord(std::uint32_t a, std::uint16_t v) {
        SetBufByte(2 * a, static_cast<std::uint8_t>(v));
        SetBufByte(2 * a + 1, static_cast<std::uint8_t>(v >> 8));
    }
    static std::uint16_t Word(std::uint32_t a) {
        return static_cast<std::uint16_t>(GetBufByte(2 * a) | (GetBufByte(2 * a + 1) << 8));
    }
    static void FillWords(std::uint32_t first, std::uint32_t n, std::uint16_t v) {
        for (std::uint32_t a = first; a < first + n; ++a) SetWord(a, v);
    }
    DeviceEntry dev;
};

// Auto, a cleared buffer and Read give back the input on every record that
// programs; a blank word and a word with one blank byte are kept as they are.
TEST_F(EpromWordFamily, AutoThenReadGiveBackTheInputOnEveryRecord) {
    for (int algo : {3, 4, 69, 84, 75}) {
        SCOPED_TRACE(algo);
        Use("M27C1024", algo);
        const std::uint32_t words = algo == 3 ? 0x10000 : 0x1000;
        ChipEnd = words - 1;
        BufEnd = 2 * words - 1;
        std::vector<std::uint16_t> input(words);
        for (std::uint32_t a = 0; a < words; ++a) input[a] = Pattern(a);
        input[0x100] = 0xFFFF;
        input[0x101] = 0x12FF;
        for (std::uint32_t a = 0; a < words; ++a) SetWord(a, input[a]);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
        for (std::uint32_t a = 0; a < words; ++a) ASSERT_EQ(ChipWord(a), input[a]) << std::hex << a;

        FillWords(0, words, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < words; ++a) ASSERT_EQ(Word(a), input[a]) << std::hex << a;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A range inside the chip read into a buffer that starts above 0: the first
// word gets the whole address, the walk ends on the range's last word, and
// nothing outside the range is programmed.
TEST_F(EpromWordFamily, ARangeInsideTheChipWithABufferStartAbove0) {
    Use("AT27C1024");
    ChipStart = 0x0FF3;
    ChipEnd = 0x1105;
    BufStart = 0x200;
    const std::uint32_t words = ChipEnd - ChipStart + 1;
    BufEnd = BufStart + 2 * words - 1;
    for (std::uint32_t i = 0; i < words; ++i) SetWord(BufStart / 2 + i, Pattern(i));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < words; ++i) ASSERT_EQ(ChipWord(ChipStart + i), Pattern(i)) << i;
    EXPECT_EQ(ChipWord(ChipStart - 1), 0xFFFF);
    EXPECT_EQ(ChipWord(ChipEnd + 1), 0xFFFF);

    FillWords(0, 0x1000, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < words; ++i) ASSERT_EQ(Word(BufStart / 2 + i), Pattern(i)) << i;
    EXPECT_EQ(Word(BufStart / 2 - 1), 0);
    EXPECT_EQ(Word(BufStart / 2 + words), 0);
}

// A bit stuck at 1 fails the program at its own word, with the socket
// off; the words after it stay blank.
TEST_F(EpromWordFamily, AStuckBitIsReportedAtItsOwnWord) {
    for (int algo : {3, 69}) {
        SCOPED_TRACE(algo);
        Use("M27C1024", algo);
        ChipEnd = 0x3FF;
        BufEnd = 0x7FF;
        for (std::uint32_t a = 0; a <= 0x3FF; ++a) SetWord(a, static_cast<std::uint16_t>(Pattern(a) & 0xFF7F));
        faults->stuckBitAddr = 0x123;
        faults->stuckBitMask = 0x80;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, 0x123u);
        EXPECT_EQ(ChipWord(0x122), Word(0x122));
        EXPECT_EQ(ChipWord(0x124), 0xFFFF);
    }
}

// A confirmed abort ends the program with 3 and the socket off.
TEST_F(EpromWordFamily, AConfirmedAbortStopsTheProgram) {
    Use("M27C1024");
    svBlankBeforePgm.Set(0);
    ChipEnd = 0xFFFF;
    BufEnd = 0x1FFFF;
    FillWords(0, 0x10000, 0);
    struct EscOnProgress : RecordingFrontend {
        void SetProgress(int percent) override {
            RecordingFrontend::SetProgress(percent);
            if (percent > 0 && !pressed) AbortReq = pressed = 1;
        }
        int pressed = 0;
    } esc;
    esc.answers.assign(8, true);
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_EQ(ChipWord(0xFFFF), 0xFFFF) << "no word is programmed after the abort";
}

// The erase of records 3 and 4 stays at a word until it reads blank or the
// pulses run out (a UV part never does): all pulses go to the first word
// that is not blank. (The row as an electrically erasable part's row, which
// offers Erase.)
TEST_F(EpromWordFamily, TheEraseWalkStaysAtAWordUntilTheBudgetEnds) {
    const DeviceEntry* found = FindDevice("M27C1024");
    ASSERT_NE(found, nullptr);
    dev = *found;
    dev.OpFlags |= 0x20;
    ASSERT_TRUE(FamilyBench::Use(dev, 0)) << ui.LogText();
    ChipEnd = 0xFF;
    ASSERT_EQ(Run(kCmdErase), 1) << "a blank part erases without a pulse\n" << ui.LogText();
    EXPECT_EQ(TraceCount("EraEprom16()"), 0);

    Chip()[2 * 0x42] = 0x00;
    ui.trace.clear();
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_EQ(TraceCount("EraEprom16() pulse:"), 20);
    EXPECT_EQ(TraceCount("EraEprom16() pulse:20 Addr:42"), 1);
}

// The erase pulse is the program pulse of the record: on the eight-socket
// model with the sockets left deselected (SubAlgo1 set) it enables them all
// for its length; with SubAlgo1 0 they stay enabled for the whole walk.
TEST_F(EpromWordFamily, TheErasePulseEnablesTheGangSocketsLikeTheProgramPulse) {
    struct Case {
        unsigned subAlgo1;
        int enabledSpans;  // spans of all sockets enabled that hold an erase pulse
    };
    for (const Case c : {Case{0, 0}, Case{1, 20}}) {
        SCOPED_TRACE(static_cast<int>(c.subAlgo1));
        const DeviceEntry* found = FindDevice("M27C1024");
        ASSERT_NE(found, nullptr);
        dev = *found;
        dev.OpFlags |= 0x20;
        dev.SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
        dev.Models = static_cast<decltype(dev.Models)>(dev.Models | ModelBit(3));
        ASSERT_TRUE(FamilyBench::Use(dev, 3)) << ui.LogText();
        ChipEnd = 0xFF;
        Chip()[2 * 0x10] = 0x00;
        ui.trace.clear();
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        EXPECT_EQ(TraceCount("EraEprom16() pulse:"), 20);
        // Time waited between the socket select's "all" (0) and "none" (255):
        // the eight-socket model selects through its register 14. A span of
        // one pulse's length (the whole walk's span ends at the power-down).
        int spans = 0;
        std::int64_t waited = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Register && e.a == 14) {
                if (e.b == 0) waited = 0;
                if (e.b == 255 && waited >= 50000 && waited < 100000) ++spans;
                if (e.b == 255) waited = -1;
            }
            if (e.kind == sim::TraceKind::Delay && waited >= 0) waited += e.a;
        }
        EXPECT_EQ(spans, c.enabledSpans);
    }
}

// Without the eight-socket model's tolerance the first word that fails all
// its pulses fails the run.
TEST_F(EpromWordFamily, AWordThatNeverVerifiesFailsTheRunAtOnce) {
    Use("M27C1024");
    svBlankBeforePgm.Set(0);
    pg.Vpp = 500;  // no programming supply: no word takes its value
    pg.Retry = 3;
    ChipEnd = 0x1FF;
    BufEnd = 0x3FF;
    FillWords(0, 0x200, 0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0u);
}

}  // namespace
}  // namespace fennick::test
