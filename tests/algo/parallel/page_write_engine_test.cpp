// Page-write EEPROMs and flash with software data protection on the
// bus-engine models: the catalogue rows with their chip models through the
// sequencer, the data protection as the choice leaves it, the boot-block
// lockout, and the families' own steps on the engine.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/page_write_engine.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 0x9Du + (a >> 7)) ^ 0x5A); }

class PageWriteEngine : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        DataProtectMode = 1;
    }
    void TearDown() override {
        DataProtectMode = 1;
        FamilyBench::TearDown();
    }
    void Use(const std::string& name) {
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && (e.Models & 0x01) != 0) found = &e;
        ASSERT_NE(found, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*found, 8)) << ui.LogText();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = (last - first + 1) * (CurDev.DataWidth / 8) - 1;
    }
    std::uint32_t ChipCell(std::uint32_t a) {
        if (CurDev.DataWidth == 8) return Chip()[a];
        return Chip()[2 * a] | (Chip()[2 * a + 1] << 8);
    }
    void FillBuffer(std::uint32_t cells, std::uint32_t seed = 0) {
        const std::uint32_t bytes = cells * (CurDev.DataWidth / 8);
        for (std::uint32_t i = 0; i < bytes; ++i) SetBufByte(i, Pattern(i + seed));
    }
    std::uint32_t BufCellAt(std::uint32_t i) {
        if (CurDev.DataWidth == 8) return GetBufByte(i);
        return GetBufByte(2 * i) | (GetBufByte(2 * i + 1) << 8);
    }
};

// Erase, blank check, program, verify and read back, on a range that
// starts inside the part; the word-wide part too.
TEST_F(PageWriteEngine, EachPartErasesProgramsVerifiesAndReadsBack) {
    struct Case {
        const char* name;
        std::uint32_t first, last;
    };
    const Case cases[] = {
        {"AT28C256", 0x40, 0x1FF},
        {"W29C020", 0x3FE00, 0x3FFFF},
        {"AT28C1024", 0x80, 0x27F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        std::fill(Chip().begin(), Chip().end(), 0x00);
        Range(c.first, c.last);
        const std::uint32_t n = c.last - c.first + 1;
        FillBuffer(n);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(ChipCell(c.first + i), BufCellAt(i)) << std::hex << c.first + i;
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < n * (CurDev.DataWidth / 8); ++i) SetBufByte(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(BufCellAt(i), ChipCell(c.first + i)) << std::hex << c.first + i;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// With Enable the part is left protected: a write without the prefix no
// longer changes it. With Disable the byte-wide family turns protection off
// after programming, and such a write goes in.
TEST_F(PageWriteEngine, DataProtectionFollowsTheChoice) {
    for (const char* name : {"AT28C256", "AT28C1024"}) {
        for (int choice : {1, 0}) {
            SCOPED_TRACE(std::string(name) + " choice " + std::to_string(choice));
            Use(name);
            DataProtectMode = choice;
            Range(0, 0x7F);
            FillBuffer(0x80);
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            // A second program with other data and without the prefix.
            const std::uint32_t sdp = CurDev.DevFlags;
            CurDev.DevFlags = sdp & ~0x40u;
            DataProtectMode = 1;
            svBlankBeforePgm.Set(0);
            FillBuffer(0x80, 7);
            const int r = Run(kCmdProgram);
            CurDev.DevFlags = sdp;
            if (choice == 1) {
                EXPECT_EQ(r, -1) << "protected: the writes are ignored";
                EXPECT_NE(ChipCell(0), BufCellAt(0));
            } else {
                EXPECT_EQ(r, 1) << ui.LogText();
                EXPECT_EQ(ChipCell(0), BufCellAt(0));
            }
        }
    }
}

// A bit stuck at 1 is reported at its own cell; a part that never ends its
// write cycle times out (-1); the socket is off after each.
TEST_F(PageWriteEngine, AStuckBitAndATimeOutFail) {
    Use("AT28C256");
    Range(0, 0xFF);
    for (std::uint32_t i = 0; i < 0x100; ++i) SetBufByte(i, static_cast<std::uint8_t>(Pattern(i) & 0x7F));
    faults->stuckBitAddr = 0x45;
    faults->stuckBitMask = 0x80;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("  Chip addr:0000045h  data:8Bh")) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x45u);
    faults->stuckBitMask = 0;
    faults->chipNeverReady = true;
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1) << "the engine's polling timed out";
}

// The word-wide family refuses a package it has no map for before any
// supply; a poll mode other than 7 or 17 polls DATA (mode 0).
TEST_F(PageWriteEngine, AnUnmappedPackageIsRefusedAndOtherPollModesPollData) {
    Use("AT28C1024");
    Range(0, 0x7F);
    CurDev.PinStyle = 12;  // a DIP28
    StepView view;
    view.writes = {120};
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_EQ(CountStep(StepsOf(*trace, view), "vcc+"), 0);
        EXPECT_TRUE(std::find(ui.trace.begin(), ui.trace.end(), "Wrong pin info") != ui.trace.end());
    }
    Use("AT28C256");
    Range(0, 0x3F);
    for (std::uint32_t mode : {17u, 7u, 3u}) {
        SCOPED_TRACE(mode);
        CurDev.PollMode = mode;
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(CountStep(StepsOf(*trace, view), mode == 17 ? "r120=1" : "r120=0"), 1);
    }
}

// Lockout of the lower boot block, shown by its state byte; an unknown type
// writes nothing.
TEST_F(PageWriteEngine, BootBlockLockoutSetAndShow) {
    Use("W29C020");
    Range(0, 0xFF);
    // The device's logic goes in as device selection loads it.
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    ASSERT_EQ(BootBlockLockoutShow(), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_EQ(BootBlockLockoutSet(7), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!!!"));
    ASSERT_EQ(BootBlockLockoutSet(2), 1);
    ASSERT_EQ(BootBlockLockoutShow(), 1);
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Activated.")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    // The locked block keeps its cells through a chip erase.
    Chip()[0x10] = 0x00;
    Range(0, 0x3FFFF);
    EXPECT_EQ(Run(kCmdErase), 1);
    EXPECT_EQ(Chip()[0x10], 0x00);
    EXPECT_EQ(Chip()[0x20000], 0xFF);
}

// The byte-wide family's steps: the prefix before each page's writes, then
// the engine's polling after the last write of the page.
TEST_F(PageWriteEngine, EachPageTakesThePrefixAndThenThePoll) {
    Use("AT28C256");
    Range(0, 0x7F);
    FillBuffer(0x80);
    StepView view;
    view.writes = {1, 100, 122};
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const Steps steps = StepsOf(*trace, view);
    const std::string first = "r1=" + std::to_string(Pattern(0));
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r100=1"},
                                       {"r1=170", "r1=85", "r1=160", first},
                                       {"r122=0"},
                                       {"r1=170", "r1=85", "r1=160"},
                                       {"r122=0"},
                                       {"r100=0", "vcc-"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r122=0"), 2) << "one poll a page";
}

// The many-time-programmable flash: EPROM cycles, a write strobe for each
// byte but FFh with CE# low, the one 100 ms erase strobe with A9 at 12 V,
// and the power-down after each.
TEST_F(PageWriteEngine, TheManyTimeProgrammableFlashStepsOnTheEngine) {
    Use("SST37VF010");
    Range(0x10, 0x13);
    for (std::uint32_t i = 0; i < 4; ++i) SetBufByte(i, static_cast<std::uint8_t>(0x21 + i));
    SetBufByte(1, 0xFF);
    svBlankBeforePgm.Set(0);
    StepView view;
    view.writes = {1, 100, 115, 127};
    {
        StepRecorder rec(*trace);
        Run(kCmdProgram);
        const Steps steps = StepsOf(*trace, view);
        EXPECT_TRUE(HasRunsInOrder(steps, {{"r127=0", "r115=4"},
                                           {"gnd+", "vcc+", "r100=1"},
                                           {"r1=33", "r1=35", "r1=36"},
                                           {"r100=0", "vcc-"}}))
            << Join(steps);
        EXPECT_EQ(CountStep(steps, "r1=255"), 0) << "the FFh byte is not written";
    }
    view.writes = {1, 121};
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdErase), 1);
        const Steps steps = StepsOf(*trace, view);
        // 100000 us = 0x000186A0, low byte first.
        EXPECT_TRUE(HasRunsInOrder(steps, {{"vpp34+"}, {"r121=160", "r121=134", "r121=1", "r121=0", "r1=255"},
                                           {"vpp34-"}}))
            << Join(steps);
    }
}

// Against the 3 V chip: programmed and read at its own supply (the part
// takes no 5 V), erased by the one strobe, and its signature with A9 at
// 12 V. Erase reports success without reading the part: a part that does
// not erase is found by the blank check.
TEST_F(PageWriteEngine, TheManyTimeProgrammableFlashRunsAgainstTheChip) {
    Use("SST37VF010");
    Range(0, 0x3FF);
    FillBuffer(0x400);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x400; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << a;
    for (std::uint32_t a = 0; a < 0x400; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x400; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << a;
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << ui.LogText();
    // The identifier check before the read (the rows carry no identifiers).
    pg.MfgId = 0xBF;
    pg.DevId = 0xC5;
    svIdCheck.Set(1);
    EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xBF);
    EXPECT_EQ(IdRd2, 0xC5);
    pg.MfgId = pg.DevId = 0;
    faults->chipNeverReady = true;
    Run(kCmdErase);
    EXPECT_EQ(Chip()[0], Pattern(0));
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << ui.LogText();
    faults->chipNeverReady = false;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t c) { return c == 0xFF; }));
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// The word-wide family's data protection sequences carry the byte form's
// command values in the low byte of each word (the identifier and erase
// commands are the doubled words): off before the pages, on after them with
// Enable, each followed by the first page written back.
TEST_F(PageWriteEngine, TheWordWideProtectionSequencesWriteByteValues) {
    Use("AT28C1024");
    DataProtectMode = 1;
    Range(0, 0x7F);
    FillBuffer(0x80);
    StepView view;
    view.writes = {1, 2};
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const Steps steps = StepsOf(*trace, view);
    auto words = [](std::initializer_list<int> values) {
        std::vector<std::string> v;
        for (int x : values) {
            v.push_back("r2=0");
            v.push_back("r1=" + std::to_string(x));
        }
        return v;
    };
    EXPECT_TRUE(HasRunsInOrder(steps, {words({0xAA, 0x55, 0x80, 0xAA, 0x55, 0x20}),
                                       words({0xAA, 0x55, 0xA0})}))
        << Join(steps);
}

// The byte-wide family's set-up trace: the banner with the logic
// configuration on its line, and the page length once more after the bus
// speed.
TEST_F(PageWriteEngine, TheByteWideSetUpTracesItsChoices) {
    Use("AT28C256");
    Range(0, 0x3F);
    ui.trace.clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const auto at = [this](const std::string& line) { return std::find(ui.trace.begin(), ui.trace.end(), line); };
    EXPECT_NE(at("----------------> 28xxx1Y3 DownNoOrg:12"), ui.trace.end());
    const auto speed = at("lcBusSpeed:4");
    ASSERT_NE(speed, ui.trace.end());
    ASSERT_NE(speed + 1, ui.trace.end());
    EXPECT_EQ(*(speed + 1), "Page:" + std::to_string(pg.Page));
}

}  // namespace
}  // namespace fennick::test
