// Page-write EEPROMs and flash through the write FIFO of models 0 and 3: the
// catalogue rows on the simulated programmer with their chip models, the
// sequencer's operations end to end, and the steps of a page on the bus.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/page_write_latch.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37u + (a >> 8)) ^ 0x5A); }

class PageWriteLatch : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Use(const std::string& name, int model = 0) {
        const DeviceEntry* found = FindDeviceOn(name, model);
        ASSERT_NE(found, nullptr) << name;
        dev = *found;
        ASSERT_TRUE(FamilyBench::Use(dev, model)) << ui.LogText();
    }
    void Reuse() { ASSERT_TRUE(FamilyBench::Use(dev, model_)) << ui.LogText(); }
    static void Fill(std::uint32_t first, std::uint32_t bytes) {
        for (std::uint32_t a = 0; a < bytes; ++a) SetBufByte(first + a, Pattern(a));
    }
    DeviceEntry dev;
    int model_ = 0;
};

// Auto and Read give back the input on each width and package, the chip
// holding exactly the buffer; the range may start inside the chip and past
// its first 64 KB bank.
TEST_F(PageWriteLatch, AutoThenReadGiveBackTheInput) {
    struct Case {
        const char* name;
        std::uint32_t first, last;  // device cells
    };
    for (const Case c : {Case{"AT28C256", 0, 0x7FFF}, Case{"W29C020", 0x1FF80, 0x20FFF}, Case{"AT28C1024", 0x40, 0x1FFF}}) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        const std::uint32_t cellBytes = dev.DataWidth == 16 ? 2 : 1;
        ChipStart = c.first;
        ChipEnd = c.last;
        const std::uint32_t bytes = (c.last - c.first + 1) * cellBytes;
        BufStart = 0;
        BufEnd = bytes - 1;
        Fill(0, bytes);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText() << std::hex << OpState.CurAddr << " " << OpState.read_d << ::testing::PrintToString(trace->Errors()) << ::testing::PrintToString(ui.trace);
        EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
        for (std::uint32_t a = 0; a < bytes; ++a) ASSERT_EQ(Chip()[c.first * cellBytes + a], Pattern(a)) << std::hex << a;
        if (c.first > 0) {
            EXPECT_EQ(Chip()[c.first * cellBytes - 1], 0xFF) << "nothing before the range";
        }

        for (std::uint32_t a = 0; a < bytes; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < bytes; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << std::hex << a;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A bit stuck at 1 in the polled last cell of a page fails the program at
// that cell; one inside a page is found by the verify at its own address.
TEST_F(PageWriteLatch, AStuckBitIsReportedAtItsAddress) {
    Use("AT28C256");
    ChipEnd = 0x3FF;
    BufEnd = 0x3FF;
    for (std::uint32_t a = 0; a <= 0x3FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(Pattern(a) & 0x7F));
    faults->stuckBitAddr = 0x13F;
    faults->stuckBitMask = 0x80;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0x13Fu);
    EXPECT_EQ(Chip()[0x140], 0xFF) << "the run ends at the failing page";

    Reuse();
    ChipEnd = BufEnd = 0x3FF;
    for (std::uint32_t a = 0; a <= 0x3FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(Pattern(a) & 0x7F));
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x80;
    EXPECT_EQ(Run(kCmdAuto), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x123u);
}

// The Protect choice: with Enable the chip stays protected, so a write
// without the protection cycles is ignored; Disable switches it off after
// the last page and such a write then takes.
TEST_F(PageWriteLatch, TheProtectChoiceDecidesWhatTheChipIsLeftIn) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        Use("AT28C256");
        ChipEnd = BufEnd = 0xFF;
        Fill(0, 0x100);
        DataProtectMode = mode;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        // The same device without the protection bit writes bare pages.
        CurDev.DevFlags &= ~0x40u;
        svBlankBeforePgm.Set(0);
        for (std::uint32_t a = 0; a < 0x40; ++a) SetBufByte(a, 0x11);
        ChipEnd = 0x3F;
        EXPECT_EQ(Run(kCmdProgram), mode == 1 ? -1 : 1) << ui.LogText();
        EXPECT_EQ(Chip()[0], mode == 1 ? Pattern(0) : 0x11);
    }
    DataProtectMode = 1;
}

// Erase empties the chip.
TEST_F(PageWriteLatch, EraseEmptiesTheChip) {
    for (const char* name : {"W29C020", "AT28C1024"}) {
        SCOPED_TRACE(name);
        Use(name);
        std::fill(Chip().begin(), Chip().end(), 0x00);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::size_t a = 0; a < Chip().size(); a += 0x101) ASSERT_EQ(Chip()[a], 0xFF) << a;
    }
}

// What the record cannot write is refused before any supply: a polling
// mode without a routine (0, not available; the word-wide record has no
// fixed-delay routine either), and a page of no cells (-1).
TEST_F(PageWriteLatch, UnwritableSettingsAreRefusedBeforeAnySupply) {
    struct Case {
        const char* name;
        int poll;
        unsigned page;
        int result;
    };
    for (const Case c : {Case{"AT28C256", 3, 64, 0}, Case{"AT28C1024", 6, 128, 0}, Case{"AT28C256", 7, 0, -1}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.poll));
        Use(c.name);
        svBlankBeforePgm.Set(0);
        CurDev.PollMode = static_cast<std::uint8_t>(c.poll);
        pg.Page = c.page;
        ChipEnd = BufEnd = 0xFF;
        Fill(0, 0x200);
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdProgram), c.result) << ui.LogText();
        StepView v;
        EXPECT_EQ(CountStep(StepsOf(*trace, v), "vcc+"), 0);
        EXPECT_EQ(Chip()[0], 0xFF);
    }
}

// A confirmed abort ends the program with 3, the socket off.
TEST_F(PageWriteLatch, AConfirmedAbortStopsTheProgram) {
    Use("W29C020");
    svBlankBeforePgm.Set(0);
    ChipEnd = BufEnd = 0x3FFFF;
    Fill(0, 0x40000);
    EscOnProgress esc;
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_EQ(Chip()[0x3FFFF], 0xFF);
}

// A gang run on the eight-socket model polls every socket: one that never
// takes the page fails it.
TEST_F(PageWriteLatch, EveryGangSocketIsPolled) {
    model_ = 3;
    Use("AT28C256", 3);
    if (board->SocketCount() < 2) GTEST_SKIP() << "one socket on this bench";
    ChipEnd = BufEnd = 0x7F;
    Fill(0, 0x80);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (int s = 0; s < board->SocketCount(); ++s) EXPECT_EQ(board->Sock(s).chip->Array()[0x7F], Pattern(0x7F)) << s;
}

// The lockout routines of the option dialog: a block locked stays locked
// and refuses pages, and the state reads back in the log.
TEST_F(PageWriteLatch, BootBlockLockoutReachesTheChip) {
    Use("W29C020");
    ShowBootBlockLock_1();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_EQ(ProtectBootBlock_1(3), 1);
    EXPECT_FALSE(board->AnySupplyOn());
    ui.log.clear();
    ShowBootBlockLock_1();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Activated.")) << ui.LogText();
    ChipStart = 0x3FF80;
    ChipEnd = BufEnd = 0x3FFFF;
    Fill(0, 0x80);
    EXPECT_EQ(Run(kCmdProgram), -1) << "the locked block takes no page";
    EXPECT_EQ(Chip()[0x3FF80], 0xFF);
}

// ---- Steps on the bus -------------------------------------------------------

class PageWriteSteps : public PageWriteLatch {
protected:
    Steps Traced(int code) {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(code), 1) << ui.LogText();
        return StepsOf(*trace, view);
    }
    StepView view{{0, 1, 2, 3, 4, 5, 9, 10, 12}, {2, 6}, true, {}, -1};
};

// A byte-wide page with the protection prefix: the FIFO reset, the three
// protection cycles and the cells with their addresses (the last twice),
// the burst of page + 3 entries, its busy poll, the bus at rest, and the
// DATA polling of the page's last cell; Disable then sends the protection-off
// sequence and the first page again.
TEST_F(PageWriteSteps, ABytePageThroughTheFifo) {
    Use("AT28C256");
    ChipEnd = BufEnd = 0x7F;
    Fill(0, 0x80);
    DataProtectMode = 0;
    const Steps s = Traced(kCmdProgram);
    auto entry = [](std::uint32_t a, int d) {
        return Steps{"r12=" + std::to_string(a & 0xFF), "r12=" + std::to_string(a >> 8), "r12=" + std::to_string(d)};
    };
    Steps page0 = {"r5=0"};
    for (const Steps& e : {entry(0x5555, 0xAA), entry(0x2AAA, 0x55), entry(0x5555, 0xA0), entry(0, Pattern(0))})
        page0.insert(page0.end(), e.begin(), e.end());
    Steps lastTwice = entry(63, Pattern(63));
    const Steps again = entry(63, Pattern(63));
    lastTwice.insert(lastTwice.end(), again.begin(), again.end());
    lastTwice.insert(lastTwice.end(), {"r4=25", "r5=6"});
    EXPECT_TRUE(HasRunsInOrder(s, {
                                      {"gnd+", "r3=255", "r4=31", "r5=0", "vcc+", "r2=0", "r0=0", "r1=0", "r2=0", "r3=0"},
                                      page0,
                                      lastTwice,
                                      {"r9=0", "r10=67", "r2?"},
                                      {"r4=31", "r5=0", "r3=254", "r4=15", "r6?", "r4=31"},
                                      entry(64, Pattern(64)),
                                      {"r10=67"},
                                      // Disable: the first page read from socket 0 and sent behind protection off.
                                      {"r0=0", "r1=0", "r2=0", "r3=254", "r4=15", "r5=1", "r6?"},
                                      {"r5=0", "r4=31", "r3=0"},
                                      entry(0x5555, 0x20),
                                      entry(0, Pattern(0)),
                                      {"r10=70"},
                                      {"r4=31", "r5=0", "r3=255", "vcc-", "gnd-"},
                                  }))
        << ::testing::PrintToString(s);
    EXPECT_EQ(CountStep(s, "r4=25"), 3) << "two pages and the rewrite";
    DataProtectMode = 1;
}

// The parts written with a fixed write time (polling mode 6 and a Tpwp) go
// one cell a page: each burst carries the protection cycles and the cell,
// the cell is read back after the wait, and the rewrite behind protection
// off sends that one cell again.
TEST_F(PageWriteSteps, AFixedDelayCellCarriesItsProtectionCycles) {
    Use("AT28C256");
    CurDev.PollMode = 6;
    pg.Tpwp = 10000;
    svBlankBeforePgm.Set(0);
    ChipEnd = BufEnd = 3;
    Fill(0, 4);
    DataProtectMode = 0;
    const Steps s = Traced(kCmdProgram);
    EXPECT_EQ(CountStep(s, "r10=4"), 4) << ::testing::PrintToString(s);
    EXPECT_TRUE(HasRunsInOrder(s, {{"r10=4", "r2?"}, {"r0=3", "r1=0", "r4=15", "r6?", "r4=31", "r0=4", "r1=0"}, {"r10=7"}}))
        << ::testing::PrintToString(s);
    for (std::uint32_t a = 0; a < 4; ++a) EXPECT_EQ(Chip()[a], Pattern(a)) << a;
    DataProtectMode = 1;
}

// The word-wide page: protection off with the rewrite first, then data
// entries without addresses burst from the counter, the address set to the
// last word for the polling and to the next page after it; Enable switches
// the protection back on at the end.
TEST_F(PageWriteSteps, AWordPageBurstsFromTheCounter) {
    Use("AT28C1024");
    ChipEnd = 0x7F;
    BufEnd = 0xFF;
    Fill(0, 0x100);
    const Steps s = Traced(kCmdProgram);
    EXPECT_TRUE(HasRunsInOrder(s, {
                                      {"gnd+", "r3=255", "r4=31", "r5=8", "vcc+"},
                                      // protection off: AAAA at 5555, 5555 at AAAA, ...
                                      {"r12=85", "r12=85", "r12=170", "r12=170", "r12=170", "r12=170", "r12=85", "r12=85"},
                                      {"r10=134"},
                                      {"r0=0", "r1=0", "r2=0", "r3=0", "r2=0", "r5=0"},
                                      {"r12=" + std::to_string(Pattern(0)), "r12=" + std::to_string(Pattern(1))},
                                      {"r4=25", "r5=3", "r9=0", "r10=128", "r2?"},
                                      {"r0=127", "r1=0", "r3=254", "r4=15", "r6?"},
                                      {"r4=31", "r3=0", "r0=128", "r1=0"},
                                      // protection on behind the last page
                                      {"r12=85", "r12=85", "r12=170", "r12=170", "r12=170", "r12=170", "r12=85", "r12=85",
                                       "r12=85", "r12=85", "r12=160", "r12=160"},
                                      {"r10=131"},
                                      {"r4=31", "r5=0", "r3=255", "vcc-", "gnd-"},
                                  }))
        << ::testing::PrintToString(s);
    for (std::uint32_t a = 0; a < 0x100; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << a;
}

}  // namespace
}  // namespace fennick::test
