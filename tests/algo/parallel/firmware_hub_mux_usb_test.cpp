// Firmware-hub flash in its address-multiplexed mode on the USB models:
// round trips of both command sets against the firmware-hub model through
// the hub image's multiplexed schemes, the register steps of each record,
// the strap offset, and the refusals that leave the socket untouched.
#include "algo/parallel/firmware_hub_mux_usb.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "algo/usb_nor_bench.h"
#include "catalogue/packages.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"

namespace fennick::test {
namespace {

class HubMuxUsb : public UsbNorBench {
protected:
    int Traced(const std::function<int()>& entry) {
        ClearLinkFailure();
        ui.answers.assign(64, true);
        EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        StepRecorder rec(*trace);
        const int r = entry();
        steps = StepsOf(*trace, view);
        EXPECT_FALSE(board->AnySupplyOn()) << "the socket was left powered" << PoweredPins();
        return r;
    }
    std::vector<std::uint8_t> Buf(std::uint32_t n) {
        std::vector<std::uint8_t> v(n);
        for (std::uint32_t a = 0; a < n; ++a) v[a] = GetBufByte(a);
        return v;
    }
    std::vector<std::uint8_t> ChipBytes(std::uint32_t first, std::uint32_t n) {
        return {Chip().begin() + first, Chip().begin() + first + n};
    }
    StepView view{{1, 4, 5, 6, 8, 9, 10, 13, 14}, {}, true, {}, -1};
    Steps steps;
};

// Erase, blank check, program, verify and read back a range that starts
// inside the part and crosses a 64 KB page, in both packages and command
// sets on each USB model that lists them; the chip's array equals the
// buffer; a stuck bit fails the verify at its address.
TEST_F(HubMuxUsb, RoundTrips) {
    struct Case {
        const char* name;
        int model;
    };
    const Case cases[] = {{"SST49LF008A", 5}, {"SST49LF008A-TSOP40", 7}, {"SST49LF004A", 6},
                          {"82802AB", 5},     {"82802AB-TSOP40", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.name, c.model);
        constexpr std::uint32_t first = 0xE123, n = 0x6400;
        RangeBytes(first, first + n - 1);
        Chip()[first + 5] = 0x00;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Chip()[first + 5], 0xFF);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto input = Buf(n);
        EXPECT_EQ(ChipBytes(first, n), input);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(Buf(n), input);
        // Each command checked the identifiers first.
        EXPECT_EQ(IdRd, pg.MfgId);
        EXPECT_EQ(IdRd2, pg.DevId);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());

        faults->stuckBitAddr = first + 0x4321;
        faults->stuckBitMask = 0x01;
        SetBufByte(0x4321, 0x10);
        Chip()[first + 0x4321] = 0x10;
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.CurAddr, first + 0x4321);
        faults->stuckBitMask = 0;
    }
}

// Record 94: the unlock cycles each latched by 1, 5, 7, 3 before the data
// byte; the byte polled on DQ7; a blank byte sends nothing; the set-up
// writes the scheme, the idle lines and then powers up; the erase is the
// six-cycle chip erase polled for the whole byte.
TEST_F(HubMuxUsb, TheStepsOfRecord94) {
    Select("SST49LF008A", 5);
    RangeBytes(0, 1);
    SetBufByte(1, 0xFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    const std::string d = std::to_string(GetBufByte(0));
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r14=0"},
                                       {"r8=0", "r9=0", "r10=0", "r6=3", "gnd+"},
                                       {"vcc+"},
                                       {"r8=85", "r9=85", "r6=1", "r6=5", "r6=7", "r6=3", "r1=170"},
                                       {"r8=170", "r9=42", "r6=1", "r6=5", "r6=7", "r6=3", "r1=85"},
                                       {"r8=85", "r9=85", "r6=1", "r6=5", "r6=7", "r6=3", "r1=160"},
                                       {"r8=0", "r9=0", "r6=1", "r6=5", "r6=7", "r6=3", "r1=" + d, "r13=194"},
                                       {"vcc-"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r1=160"), 1) << "the blank byte was sent";

    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r1=170"}, {"r1=85"}, {"r1=128"}, {"r1=170"}, {"r1=85"}, {"r1=16"},
                                       {"r13=193"}}))
        << Join(steps);
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(CountStep(steps, "r13=193"), 10) << "the SST budget";
    faults->chipNeverReady = false;

    // A read of two blocks: each latched and read in block mode, the lines
    // idle once at the end.
    RangeBytes(0, 0x7FFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Read(2); }), 1) << ui.LogText();
    EXPECT_EQ(CountRun(steps, {"r6=1", "r6=5", "r6=7", "r6=3", "r4=111", "r6=19"}), 2) << Join(steps);
    EXPECT_EQ(CountRun(steps, {"r6=19", "r6=3"}), 1) << Join(steps);
}

// Record 82: 40h and the byte at the latched three-byte address; the block
// erase of each 64 KB block with 20h, D0h, polled on DQ7; a block that does
// not finish ends the erase with -1 and the blocks after it are left; the
// read starts with the reset pulse and a block read of 8000h bytes.
TEST_F(HubMuxUsb, TheStepsOfRecord82) {
    Select("82802AB", 5);
    RangeBytes(0x12345, 0x12345);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r14=0", "r6=3", "gnd+"},
                                       {"vcc+"},
                                       {"vpp9+"},
                                       {"r8=69", "r9=35", "r10=1", "r6=1", "r6=5", "r6=7", "r6=3", "r1=64",
                                        "r1=" + std::to_string(GetBufByte(0)), "r13=224"},
                                       {"vpp9-"},
                                       {"vcc-"}}))
        << Join(steps);

    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(CountRun(steps, {"r6=3", "r1=32", "r1=208", "r13=194"}), 8);
    Chip()[0x70000] = 0;
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(CountStep(steps, "r1=32"), 1);
    EXPECT_EQ(CountStep(steps, "r13=194"), 50);
    faults->chipNeverReady = false;

    ASSERT_EQ(Traced([] { return CurAlgoOps.Read(2); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r5=54", "r5=55"}, {"r8=69", "r9=35", "r10=1", "r6=1", "r6=5", "r6=7",
                                                            "r6=3", "r4=111", "r6=19"}}))
        << Join(steps);
}

// With field 14 1 a record-94 part works 128 K up: every byte lands 20000h
// above its address, from the range's first byte (inside a 64 KB page) and
// in a page whose first byte is blank, and reads back from there.
TEST_F(HubMuxUsb, TheStrapOffsetOfRecord94) {
    Select("SST49LF008A", 5);
    SubAlgo = 1;
    RangeBytes(0xFFF0, 0x1000F);
    SetBufByte(0x10, 0xFF);  // 10000h blank
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipBytes(0x2FFF0, 0x20), Buf(0x20));
    EXPECT_EQ(Chip()[0xFFF0], 0xFF);
    const auto input = Buf(0x20);
    for (std::uint32_t a = 0; a < 0x20; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buf(0x20), input);
}

// A package of another pin count is refused before any supply, with
// nothing driven into the socket.
TEST_F(HubMuxUsb, AnUnlistedPackageIsRefused) {
    for (const char* name : {"SST49LF008A", "82802AB"}) {
        SCOPED_TRACE(name);
        Select(name, 5);
        int other = -1;
        for (int row = 0; row < kPinInfoRows && other < 0; ++row)
            if (PinInfo(row).PinCount == 44) other = row;
        ASSERT_GE(other, 0);
        CurDev.PinStyle = other;
        for (const auto& op : std::vector<std::function<int()>>{CurAlgoOps.ReadId, CurAlgoOps.Erase,
                                                                CurAlgoOps.Program, [] { return CurAlgoOps.Read(2); }}) {
            trace->Clear();
            EXPECT_EQ(op(), -1);
            EXPECT_FALSE(AnySwitchOn());
        }
        EXPECT_TRUE(ui.LogHas("no socket scheme for a 44-pin package")) << ui.LogText();
    }
}

}  // namespace
}  // namespace fennick::test
