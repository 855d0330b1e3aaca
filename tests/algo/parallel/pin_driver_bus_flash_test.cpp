#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/fwh_block_table.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class BusFlash : public FamilyBench {
protected:
    void UseDevice(const char* name, int model) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        svEraseBeforePgm.Set(0);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    static std::uint8_t Pattern(std::uint32_t i) {
        return static_cast<std::uint8_t>((i * 53 + (i >> 8) + 0x21) & 0xFF);
    }
    std::string Where(std::uint32_t at) const {
        char where[32];
        std::snprintf(where, sizeof where, "Chip addr:%07Xh", static_cast<unsigned>(at));
        return where;
    }
    int ReadId() {
        ClearLinkFailure();
        InitOpState();
        EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        IdRd = IdRd2 = 0;
        const int r = CurAlgoOps.ReadId();
        EXPECT_FALSE(board->AnySupplyOn());
        return r;
    }
    bool AnySupplyEvent() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    // Program, verify and read back one range against the chip's array;
    // a stuck bit in it then fails the program at its address.
    void RoundTrip(std::uint32_t first, std::uint32_t last) {
        Range(first, last);
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, Pattern(a));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << a;
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << a;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
};

// Firmware-hub and LPC cycles, pin by pin (model 0) and through the 4-bit
// bus image (models 5 and 6): the identifier, an erase of every block of the
// layout (the lock registers cleared first), blank check, and the page
// stream of the programming mode on the last block and the bottom of the part.
TEST_F(BusFlash, TheHubFlashRunsItsCyclesAtNibbleLevel) {
    for (const char* name : {"SST49LF016C-33-NHE", "SST49LF016C-33-NHE-LPC"})
        for (int model : {0, 5, 6}) {
            SCOPED_TRACE(std::string(name) + " model " + std::to_string(model));
            UseDevice(name, model);
            ASSERT_EQ(ReadId(), 1) << ui.LogText();
            EXPECT_EQ(IdRd, 0xBF);
            EXPECT_EQ(IdRd2, 0x4C);
            for (std::size_t a = 0; a < Chip().size(); a += 0x7FF) Chip()[a] = 0x00;
            Range(0, CurDev.Size - 1);
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            for (std::size_t a = 0; a < Chip().size(); a += 0x7FF) ASSERT_EQ(Chip()[a], 0xFF) << a;
            Range(0x1F8000, 0x1FFFFF);
            ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
            RoundTrip(0x1FF000, 0x1FFFFF);
            RoundTrip(0x40, 0x1BF);  // pages that start and end inside the range
            faults->stuckBitAddr = 0x1200;
            faults->stuckBitMask = 0x01;
            Range(0x1200, 0x12FF);
            for (std::uint32_t a = 0x1200; a <= 0x12FF; ++a) SetBufByte(a, 0xFE);
            EXPECT_EQ(Run(kCmdProgram), -1);
            EXPECT_TRUE(ui.LogHas(Where(0x1200))) << ui.LogText();
        }
}

TEST_F(BusFlash, TheHubFlashSkipsBlankPagesAndRefusesALayoutWithoutBlocks) {
    for (int model : {0, 5}) {
        UseDevice("SST49LF016C-33-NHE", model);
        Range(0, 0x3FF);
        for (std::uint32_t a = 0; a <= 0x3FF; ++a) SetBufByte(a, 0xFF);
        SetBufByte(0x150, 0x5A);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x150], 0x5A);
        // A stream holds the write control (pin 13) low for a moment; a
        // power-down leaves it low until the next set-up, 100 ms on.
        int streams = 0, last = -1;
        std::uint64_t fell = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Pin && e.a == 13) {
                if (e.b == 0 && last == 1) fell = e.timeUs;
                if (e.b == 1 && last == 0 && e.timeUs - fell < 50'000) ++streams;
                last = e.b;
            }
        if (model == 0) {
            EXPECT_EQ(streams, 1) << "one page of sixteen was not blank";
        }
        SubAlgo1 = 0;
        trace->Clear();
        EXPECT_EQ(Run(kCmdErase), -1);
        EXPECT_TRUE(ui.LogHas("No erase block layout")) << ui.LogText();
        EXPECT_FALSE(AnySupplyEvent());
        CurDev.PinStyle = 12;  // a package without a map
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas("No pin assignment for firmware hub")) << ui.LogText();
        UseDevice("SST49LF016C-33-NHE", model);
        pg.Page = 0;  // a page stream needs the part's page size
        Range(0, 0x3FF);
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("no page size")) << ui.LogText();
        EXPECT_FALSE(AnySupplyEvent());
    }
}

// A split buffer through the 4-bit bus image: the page stream (SubAlgo 0)
// and the byte writes (SubAlgo 3) take every second buffer byte of their
// lane, and the verify compares the same lane.
TEST_F(BusFlash, TheHubFlashTakesTheBytesOfTheSplitLane) {
    for (int subAlgo : {0, 3}) {
        SCOPED_TRACE(subAlgo);
        UseDevice("SST49LF016C-33-NHE", 5);
        SubAlgo = subAlgo;
        constexpr std::uint32_t first = 0x1F0, n = 0x120;
        ASSERT_EQ(ProgramSplitLane(first, n, 2 * n, [](std::uint32_t i) { SetBufByte(i, Pattern(i)); }), 1)
            << ui.LogText();
        for (std::uint32_t k = 0; k < n; ++k) ASSERT_EQ(Chip()[first + k], Pattern(2 * k + 1)) << std::hex << first + k;
    }
}

// The erase blocks of a layout row: a row that states one block more than
// its regions hold has it where they end, and a block that starts at or
// past the part's end is left out.
TEST(FwhBlockTable, BlocksStartInsideThePartOnly) {
    using Starts = std::vector<std::uint32_t>;
    // Row 10: 3 x 4 KB, 8 KB, 16 KB, 32 KB, 2 x 64 KB (196 KB) and a ninth block.
    EXPECT_EQ(FwhBlockStarts(10, 0x40000),
              (Starts{0, 0x1000, 0x2000, 0x3000, 0x5000, 0x9000, 0x11000, 0x21000, 0x31000}));
    EXPECT_EQ(FwhBlockStarts(10, 0x20000), (Starts{0, 0x1000, 0x2000, 0x3000, 0x5000, 0x9000, 0x11000}));
    EXPECT_TRUE(FwhBlockStarts(7, 0x200000).empty()) << "a row without entries";
}

// The register writes of the 4-bit bus image: the identifier's firmware-hub
// write of 90h at 0, then the 128-byte read at FBC0000h with its
// turn-around, and for the LPC kind one memory read a byte at FFBC0000h up.
TEST_F(BusFlash, TheBusImageGetsEachCycleNibbleByNibble) {
    StepView view;
    view.writes = {1, 4, 6};
    view.reads = {1};
    view.switches = false;
    UseDevice("SST49LF016C-33-NHE", 5);
    Steps steps;
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(ReadId(), 1) << ui.LogText();
        steps = StepsOf(*trace, view);
    }
    EXPECT_EQ(IdRd, 0xBF);
    const Steps write90 = {"r4=7", "r6=128", "r1=14", "r6=192", "r1=0", "r1=0", "r1=0", "r1=0",
                           "r1=0", "r1=0",   "r1=0",  "r1=0",   "r1=0", "r1=0", "r1=9", "r1=15",
                           "r4=5", "r1=0",   "r1=0",  "r1=15",  "r4=7", "r1=0"};
    const Steps read128 = {"r4=7", "r6=128", "r1=13", "r6=192", "r1=0",  "r1=15", "r1=11", "r1=12", "r1=0",
                           "r1=0", "r1=0",   "r1=0",  "r1=7",   "r1=15", "r4=5",  "r1=0",  "r1=0",  "r1?"};
    EXPECT_TRUE(HasRun(steps, write90)) << Join(steps);
    EXPECT_TRUE(HasRun(steps, read128)) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r1?"), 256);
    UseDevice("SST49LF016C-33-NHE-LPC", 5);
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(ReadId(), 1) << ui.LogText();
        steps = StepsOf(*trace, view);
    }
    EXPECT_EQ(IdRd2, 0x4C);
    const Steps lpcRead = {"r4=7", "r6=128", "r1=0", "r6=192", "r1=4", "r1=15", "r1=15", "r1=11", "r1=12", "r1=0",
                           "r1=0", "r1=0",   "r1=1", "r1=15",  "r1=0", "r4=5",  "r1=0",  "r1?",   "r1?"};
    EXPECT_TRUE(HasRun(steps, lpcRead)) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r1?"), 256) << "128 bytes of two nibbles";
}

TEST_F(BusFlash, TheSerialFrameFlashRoundTripsOnEveryKindOfModel) {
    for (int model : {0, 4, 8}) {
        SCOPED_TRACE("model " + std::to_string(model));
        UseDevice("SERIAL-FRAME-64K", model);
        ASSERT_EQ(ReadId(), 1) << ui.LogText();
        EXPECT_EQ(IdRd, 0x9D);
        EXPECT_EQ(IdRd2, 0x21);
        Chip()[0x10] = 0x00;
        Range(0, 0xFFFF);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        RoundTrip(0, 0x3FF);
        // A read that starts inside the part streams from its first address.
        RoundTrip(0x8123, 0x8321);
        faults->stuckBitAddr = 0x9000;
        faults->stuckBitMask = 0x80;
        Range(0x9000, 0x90FF);
        for (std::uint32_t a = 0x9000; a <= 0x90FF; ++a) SetBufByte(a, 0x7F);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas(Where(0x9000))) << ui.LogText();
    }
}

// Block 0, page 0 through the register interface. Verify and blank check
// compare the page with the buffer and leave the buffer as it was.
TEST_F(BusFlash, TheRegisterNandProgramsItsFirstPageAndComparesWithoutStoring) {
    UseDevice("KFG1G16Q2M", 0);
    ASSERT_EQ(ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xEC);
    EXPECT_EQ(IdRd2, 0x30);
    Range(0, CurDev.Size - 1);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 2 * CurDev.Size; ++a) SetBufByte(a, Pattern(a));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 2 * CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << a;
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(0x301, static_cast<std::uint8_t>(Pattern(0x301) ^ 0x40));
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(GetBufByte(0x301), Pattern(0x301) ^ 0x40) << "the verify kept the buffer";
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_EQ(GetBufByte(0x301), Pattern(0x301) ^ 0x40);
    for (std::uint32_t a = 0; a < 2 * CurDev.Size; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 2 * CurDev.Size; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << a;

    // The part has no erase of ours: its row offers none, and a row that
    // asked for one would get "not available" (0) from the record, nothing
    // switched on and the page left as programmed.
    EXPECT_EQ(CurDev.OpFlags & kOpErase, 0u);
    CurDev.OpFlags |= kOpErase;
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), 0) << ui.LogText();
    EXPECT_FALSE(AnySupplyEvent());
    for (std::uint32_t a = 0; a < 2 * CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << a;
}

}  // namespace
}  // namespace fennick::test
