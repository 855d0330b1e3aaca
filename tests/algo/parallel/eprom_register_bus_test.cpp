// The EPROM records of the bus-register frame by their register steps: page
// latches at 16 KB boundaries, pulse and verify on every gang socket, the
// fixed-pulse program and 12 V erase, and the handshake pass. The round
// trips of the EPROMs against their chip model are in the round-trip table.
#include <gmock/gmock.h>

#include <algorithm>

#include "algo/parallel/latch_flash_bench.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"

namespace fennick::test {
namespace {

class EpromRegisterBus : public LatchFlashBench {
protected:
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 1));
    }
};

// Record 67: the set-up, VPP for the run, at the first byte and at the
// 16 KB boundary the page latch (channel 1 to 5 V around it), each byte
// pulsed on code 21 and read on code 15, one over-program pulse of Topwp
// times the pulses taken; the read loads the page latch the same way.
TEST_F(EpromRegisterBus, Record67PagesAndPulses) {
    Use("27513(BUS)", 67);
    Range(0x3FFF, 0x4000);
    pg.Topwpm = 1;
    view.supplies = {1};
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    const Steps latch0 = {"L1=50", "r6=0", "r4=17", "r4=21", "r4=31", "r0=255", "r1=63"};
    const Steps latch1 = {"L1=50", "r6=1", "r4=17", "r4=21", "r4=31", "r0=0", "r1=64"};
    EXPECT_TRUE(
        HasRunsInOrder(steps, {{"L1=50", "gnd+", "r0=255", "r1=63", "r2=0", "r3=255", "r4=31", "r5=8", "vcc+", "r7=3"},
                               {"r3=0", "vpp11+"},
                               {"r2=0"},
                               latch0,
                               {"r0=255", "r1=63", "r6=250", "r4=21", "r4=15", "r6?", "r4=21"},
                               latch1,
                               {"r0=0", "r1=64", "r6=1", "r4=21", "r4=15", "r6?", "r4=21"},
                               {"vpp11-"},
                               {"r4=31", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);

    Range(0x3FFF, 0x4000);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Read(2); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r5=9", "r3=254", "r2=0", "r6=0", "r4=17"}, {"r6?", "r6=1", "r4=17"}}))
        << Join(steps);
}

// Record 68: VPP is switched for each pulse with the sockets gated around
// it; with three gang sockets each is read alone after the pulse and the
// gate returns to none; registers 1 and 2 are not written by the loop.
TEST_F(EpromRegisterBus, Record68SwitchesVppPerPulseAndChecksEverySocket) {
    Use("27011(BUS)", 68);
    Range(0, 0);
    GangIdx = 2;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    GangIdx = 0;
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r6=0", "r4=29", "r3=0", "r4=17", "r4=29", "r4=31", "r3=255", "r0=0", "r1=0"},
                {"r6=1", "r3=255", "r4=29", "vpp11+", "r3=0", "r3=255", "vpp11-"},
                {"r3=254", "r4=31", "r6?", "r3=253", "r4=31", "r6?", "r3=251", "r4=31", "r6?", "r3=255"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r2=0"), 0) << Join(steps);
}

// Record 76 pulses every byte but FFh once, reads nothing back while
// programming, and erases with 12 V on VPP (the part's OE#/VPP, socket pin
// 32) and on pin 34 (A9) under code 19, VPP left at 5 V after it.
TEST_F(EpromRegisterBus, Record76PulsesOnceAndErasesAt12V) {
    Use("W27C512(BUS)", 76);
    Range(0, 3);
    SetBufByte(2, 0xFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r7=1", "vcc+"},
                                       {"vpp32+", "r4=21", "r3=0", "r1=0", "r2=0", "r0=0", "r6=1"},
                                       {"r0=3", "r6=22", "r3=255", "vpp32-"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r6?"), 0);
    EXPECT_EQ(FindRun(steps, {"r0=2"}), steps.size()) << "FFh was pulsed";

    view.supplies = {1, 2};
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1);
    EXPECT_TRUE(
        HasRunsInOrder(steps, {{"vpp32+", "L2=120", "r3=0", "vpp34+", "r4=19", "r4=31", "vpp34-", "r3=255", "vpp32-", "L2=50"}}))
        << Join(steps);
}

// Record 304 with SubAlgo 0 writes the gate 100 times, then passes the
// handshake at each address; a logic that does not acknowledge fails at
// the first address; the 55h/AAh handshake of the other SubAlgos passes on
// the echoing logic. Through the operation every cell of the target takes
// its 0; a cell that cannot take a byte stops the pass at its address, with
// the socket unpowered.
TEST_F(EpromRegisterBus, Record304HandshakePass) {
    Use("BUS-HANDSHAKE", 304);
    view.reads = {3, 6, 7};
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_EQ(CountStep(steps, "r3=1"), 100 + 2 * 0x1000);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=1", "vcc+", "r4=3"}, {"r3=1", "r3=0", "r3?", "r3=1", "r3?", "r6=0"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r7=0"), 0x1000 / 256);

    CurDev.DownNo = 289;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    SubAlgo = 2;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1);
    EXPECT_TRUE(HasRun(steps, {"r3=85", "r3?", "r3=170", "r3?", "r6=0"})) << Join(steps);

    for (const int sub : {0, 1}) {
        SCOPED_TRACE(sub);
        Use("BUS-HANDSHAKE", 304);
        SubAlgo = sub;
        CurDev.DownNo = sub == 0 ? 288 : 289;
        std::fill(Chip().begin(), Chip().end(), 0xA5);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(std::count(Chip().begin(), Chip().end(), 0), 0x1000) << ui.LogText();
        faults->stuckBitAddr = 0x234;
        faults->stuckBitMask = 0x01;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.CurAddr, 0x234u);
        EXPECT_TRUE(ui.LogHas("Chip addr:0000234h")) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        faults->stuckBitMask = 0;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdProgram), -1);
}

}  // namespace
}  // namespace fennick::test
