// The 12 V command flash of models 0 and 3: catalogue rows with the 28F010
// and 28F001BX kinds in the socket, the sequencer's operations end to end,
// and each method's own steps on the bus.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/bus_steps.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 29u + (a >> 9)) ^ 0xA5); }

class FlashVppLatch : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Use(const std::string& name, int model = 0) {
        const DeviceEntry* found = FindDeviceOn(name, model);
        ASSERT_NE(found, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*found, model)) << ui.LogText();
    }
    int TraceCount(const std::string& prefix) const {
        int n = 0;
        for (const auto& t : ui.trace) n += t.starts_with(prefix) ? 1 : 0;
        return n;
    }
    Steps Traced(int code, int expect) {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(code), expect) << ui.LogText();
        return StepsOf(*trace, view);
    }
    StepView view{{0, 1, 2, 3, 4, 5, 6}, {6}, true, {}, -1};
};

// Auto on a chip full of data (erase, blank check, program, verify) and Read
// give back the input on the pulse-and-verify parts and the block-erase ones;
// the range may start past the first 64 KB.
TEST_F(FlashVppLatch, AutoThenReadGiveBackTheInput) {
    for (const char* name : {"28F010", "28F020", "28F001BX-B", "28F001BX-T"}) {
        SCOPED_TRACE(name);
        Use(name);
        std::fill(Chip().begin(), Chip().end(), 0x3C);
        const std::uint32_t size = static_cast<std::uint32_t>(Chip().size());
        ChipStart = size > 0x20000 ? 0x1FF00 : 0;
        ChipEnd = size - 1;
        const std::uint32_t n = ChipEnd - ChipStart + 1;
        BufStart = 0;
        BufEnd = n - 1;
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, Pattern(a));
        SetBufByte(7, 0xFF);
        if (ChipStart == 0) {
            ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        } else {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        }
        for (std::uint32_t a = 0; a < n; ++a) ASSERT_EQ(Chip()[ChipStart + a], GetBufByte(a)) << std::hex << a;
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < n; ++a) ASSERT_EQ(GetBufByte(a), Chip()[ChipStart + a]) << std::hex << a;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A stuck bit fails the program at its own byte after Retry tries, the
// bytes after it staying blank; the status kind reports the program done,
// and the verify names the byte.
TEST_F(FlashVppLatch, AStuckBitIsReportedAtItsByte) {
    for (const char* name : {"28F010", "28F001BX-B"}) {
        SCOPED_TRACE(name);
        Use(name);
        svBlankBeforePgm.Set(0);
        ChipEnd = BufEnd = 0x2FF;
        for (std::uint32_t a = 0; a <= 0x2FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(Pattern(a) & 0xF7));
        faults->stuckBitAddr = 0x1A3;
        faults->stuckBitMask = 0x08;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.CurAddr, 0x1A3u);
        EXPECT_EQ(Chip()[0x1A2], GetBufByte(0x1A2));
        if (std::string(name) == "28F010") {
            EXPECT_EQ(Chip()[0x1A4], 0xFF);
        }
    }
}

// The erase-verify sweep stays at an address until it reads blank or the
// run's pulses are used up: a chip that cannot erase (no 12 V) gets all its
// pulses at the first byte that is not blank and fails there. Each verify
// is A0h, one read, then the gang check.
TEST_F(FlashVppLatch, TheEraseSweepStaysAtAnAddressUntilTheBudgetEnds) {
    struct Case {
        unsigned sub;
        int pulses;
    };
    for (const Case c : {Case{4, 31}}) {
        SCOPED_TRACE(static_cast<int>(c.sub));
        Use("28F512");
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        if (c.sub == 4) Chip()[0x45] = 0x00;
        pg.Vpp = 500;  // the part erases at 12 V only
        ui.trace.clear();
        const Steps s = Traced(kCmdErase, -1);
        EXPECT_EQ(OpState.CurAddr, c.sub == 4 ? 0x45u : 0u);
        EXPECT_EQ(TraceCount("EraFlashVpp_2() pulses:" + std::to_string(c.pulses) + " Addr:"), 1)
            << ::testing::PrintToString(ui.trace);
        EXPECT_TRUE(HasRunsInOrder(s, {{"r0=69", "r6=160", "r4=143", "r6?", "r4=157", "r3=254", "r4=143", "r6?", "r4=157",
                                        "r3=0", "r6=32", "r6=32", "r6=160", "r4=143", "r6?"}}))
            << ::testing::PrintToString(s);
    }
}

// An erase method the family does not know is refused before any supply
// (0, not available); a confirmed abort ends the program with 3.
TEST_F(FlashVppLatch, UnknownMethodAndAbort) {
    Use("28F010");
    SubAlgo = 5;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdErase), 0) << ui.LogText();
        EXPECT_EQ(CountStep(StepsOf(*trace, view), "vcc+"), 0);
    }
    EXPECT_EQ(Chip()[0], 0x00);

    Use("28F010");
    svBlankBeforePgm.Set(0);
    ChipEnd = BufEnd = 0x1FFFF;
    for (std::uint32_t a = 0; a <= 0x1FFFF; ++a) SetBufByte(a, 0);
    EscOnProgress esc;
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_EQ(Chip()[0x1FFFF], 0xFF);
}

// ---- Steps on the bus ----

// Pulse and verify: set-up with the range's address, VPP, the command mode,
// then per byte 40h, the byte, C0h and the gang check's read strobe; a blank
// byte is not sent; the supply off before the power-down.
TEST_F(FlashVppLatch, ThePulseAndVerifySteps) {
    Use("28F010");
    svBlankBeforePgm.Set(0);
    ChipStart = 0x100;
    ChipEnd = 0x102;
    BufEnd = 2;
    SetBufByte(0, 0x12);
    SetBufByte(1, 0xFF);
    SetBufByte(2, 0x34);
    const Steps s = Traced(kCmdProgram, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {
                                      {"gnd+", "r0=0", "r1=1", "r2=0", "r3=255", "r4=159", "r5=0", "vcc+"},
                                      {"vpp9+", "r3=0", "r4=157", "r1=1", "r2=0"},
                                      {"r0=0", "r6=64", "r6=18", "r6=192", "r3=254", "r4=143", "r6?", "r4=157", "r3=0"},
                                      {"r0=2", "r6=64", "r6=52", "r6=192"},
                                      {"vpp9-", "r4=31", "r3=255", "vcc-", "gnd-"},
                                  }))
        << ::testing::PrintToString(s);
    EXPECT_EQ(CountStep(s, "r6=64"), 2);
}

// The block erase of the boot-block parts (20h D0h at each block, 70h and
// the status until 80h) with 12 V on RP# too, and the two-byte erase of the
// embedded-algorithm parts (30h 30h, then FFh awaited).
TEST_F(FlashVppLatch, TheBlockAndTwoByteEraseSteps) {
    Use("28F001BX-T");
    Steps s = Traced(kCmdErase, 1);
    EXPECT_TRUE(HasRunsInOrder(s, {
                                      {"vpp9+", "vpp38+", "r3=0", "r4=157"},
                                      {"r0=0", "r1=0", "r2=0", "r6=32", "r6=208", "r6=112", "r3=254", "r4=143", "r6?"},
                                      {"r0=0", "r1=192", "r2=1", "r6=32", "r6=208"},
                                      {"r0=0", "r1=208", "r2=1", "r6=32", "r6=208"},
                                      {"r0=0", "r1=224", "r2=1", "r6=32", "r6=208"},
                                      {"vpp38-", "vpp9-", "r4=31", "r3=255", "vcc-", "gnd-"},
                                  }))
        << ::testing::PrintToString(s);
    // The supply settles for a millisecond before RP# takes it.
    const Steps timed = StepsOf(*trace, StepView{{}, {}, true, {}, 1000});
    const auto vpp = std::find(timed.begin(), timed.end(), "vpp9+");
    ASSERT_GE(std::distance(vpp, timed.end()), 3) << ::testing::PrintToString(timed);
    EXPECT_TRUE(vpp[1].starts_with("wait ") && vpp[2] == "vpp38+") << ::testing::PrintToString(timed);

    // The embedded-algorithm part erases its whole array after the two 30h
    // cycles and reads FFh once done.
    Use("AM28F020A");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    s = Traced(kCmdErase, 1);
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(HasRunsInOrder(s, {{"vpp9+", "r3=0", "r4=157", "r6=48", "r6=48", "r3=254", "r4=143", "r6?", "r4=157", "r3=0"},
                                   {"vpp9-", "r4=31", "r3=255", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(s);
}

}  // namespace
}  // namespace fennick::test
