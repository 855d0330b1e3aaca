// Firmware-hub flash in its parallel mode on the bus-engine programmers.
#include "algo/parallel/firmware_hub_flash.h"

#include <gmock/gmock.h>

#include "algo/parallel/bus_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class FirmwareHub : public FamilyBench {
protected:
    void Select(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        svIdCheck.Set(0);
    }
};

// The register steps of one byte programmed by each record: the JEDEC
// record's unlock cycles and command, the byte and the engine's poll, the
// high lines with the strapping offset first; the Intel record's full
// address and the engine's program cycle.
TEST_F(FirmwareHub, ProgramStepsOfEachRecord) {
    StepView view;
    view.writes = {1, 7, 8, 9, 10, 119, 120, 122};
    view.switches = false;
    auto traced = [&](const char* device, int subAlgo) {
        Select(device);
        SubAlgo = subAlgo;
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        ChipStart = 0x10001;
        ChipEnd = 0x10002;
        BufStart = 0;
        BufEnd = 1;
        Buffer8[0] = 0xFF;  // blank: no cycles
        Buffer8[1] = 0x5A;
        ClearLinkFailure();
        Steps steps;
        {
            StepRecorder rec(*trace);
            int mark = LogLineCount();
            EXPECT_EQ(OpProgram(mark), 1) << ui.LogText();
            HwFunc.Reset();
            steps = StepsOf(*trace, view);
        }
        EXPECT_FALSE(board->AnySupplyOn());
        return steps;
    };
    const Steps jedec = {"r8=85", "r9=85",  "r1=170", "r8=170", "r9=42", "r1=85", "r8=85",
                         "r9=85", "r1=160", "r8=2",   "r9=0",   "r1=90", "r122=0"};
    Steps steps = traced("SST49LF008A", 0);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r8=1", "r9=0", "r10=1", "r7=0"}, jedec})) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r1=160"), 1) << "the blank byte got no cycles";
    EXPECT_EQ(board->Sock().chip->Array()[0x10002], 0x5A);
    // The strapping offset of sub-algorithm 1: 128 K above every address.
    steps = traced("SST49LF008A", 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r8=1", "r9=0", "r10=3", "r7=0"}, jedec})) << Join(steps);

    steps = traced("82802AB", 0);
    EXPECT_TRUE(HasRun(steps, {"r8=2", "r9=0", "r10=1", "r7=0", "r119=90"})) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r119=90"), 1);
    EXPECT_EQ(board->Sock().chip->Array()[0x10002], 0x5A);
}

TEST_F(FirmwareHub, BlockEraseWalksTheLayoutInsideTheRange) {
    // AT49LL040: seven 64 KB blocks, then 16, 8, 8 and 32 KB. A range from
    // inside the 16 KB block to the end erases its four small blocks only.
    Select("AT49LL040");
    auto& chip = board->Sock().chip->Array();
    std::fill(chip.begin(), chip.end(), 0x00);
    ChipStart = 0x72000;
    ChipEnd = 0x7FFFF;
    ClearLinkFailure();
    StepView view;
    view.writes = {1, 10};
    view.switches = false;
    Steps steps;
    {
        StepRecorder rec(*trace);
        int mark = LogLineCount();
        ASSERT_EQ(OpErase(mark), 1) << ui.LogText();
        HwFunc.Reset();
        steps = StepsOf(*trace, view);
    }
    EXPECT_EQ(CountRun(steps, {"r1=32", "r1=208"}), 4) << Join(steps);
    EXPECT_EQ(chip[0x70000], 0xFF);
    EXPECT_EQ(chip[0x7FFFF], 0xFF);
    EXPECT_EQ(chip[0x6FFFF], 0x00) << "the block before the range keeps its data";
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(FirmwareHub, AnUnlistedPackageIsRefusedBeforeAnySupply) {
    for (const char* device : {"SST49LF008A", "82802AB", "SST49LF016C"}) {
        SCOPED_TRACE(device);
        Select(device);
        for (int cmd : {kCmdRead, kCmdProgram, kCmdErase}) {
            CurDev.PinStyle = 236;  // SOP44
            trace->Clear();
            EXPECT_EQ(Run(cmd), -1) << cmd;
            for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << cmd;
        }
    }
}

TEST_F(FirmwareHub, APollModeOtherThanToggleIsDataPolling) {
    // The toggle device first, then one with another poll mode: register 120
    // goes back to D7 polling, never keeping the toggle of the one before.
    Select("SST49LF004A");
    ChipStart = 0;
    ChipEnd = 0xFF;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    Select("SST49LF008A");
    CurDev.PollMode = 3;
    ChipStart = 0;
    ChipEnd = 0xFF;
    StepView view;
    view.writes = {120};
    view.switches = false;
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_THAT(StepsOf(*trace, view), ::testing::Contains("r120=0"));
    EXPECT_THAT(StepsOf(*trace, view), ::testing::Not(::testing::Contains("r120=1")));
}

TEST_F(FirmwareHub, ANeverReadyPartFailsTheEraseAndAStuckBitTheVerify) {
    Select("SST49LF008A");
    ChipStart = 0;
    ChipEnd = 0xFF;
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    faults->chipNeverReady = false;

    Select("82802AB");
    ChipStart = 0;
    ChipEnd = 0xFF;
    BufStart = 0;
    BufEnd = 0xFF;
    std::fill(Buffer8, Buffer8 + 0x100, 0x00);
    svEraseBeforePgm.Set(1);
    faults->stuckBitAddr = 0x42;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000042h")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// The register steps of the 4-bit records (their round trips run against
// the part). The page write is one nibble stream; the erase unlocks every block
// of the layout row that starts inside the part, then erases the blocks of
// the range; both cycle kinds put their nibbles on the 4-bit bus.
TEST_F(FirmwareHub, NibbleRecordSteps) {
    Select("SST49LF016C");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    ChipStart = 0x1FFFC0;
    ChipEnd = 0x1FFFC1;
    BufStart = 0;
    BufEnd = 1;
    Buffer8[0] = 0xA5;
    Buffer8[1] = 0x3C;
    StepView view;
    view.writes = {1, 118, 119, 122, 123, 124, 125};
    view.switches = false;
    ClearLinkFailure();
    Steps steps;
    {
        StepRecorder rec(*trace);
        int mark = LogLineCount();
        OpProgram(mark);  // no part answers: the result is the empty socket's
        HwFunc.Reset();
        steps = StepsOf(*trace, view);
    }
    EXPECT_FALSE(board->AnySupplyOn());
    // 0FE00000h | 1FFFC0h = FFFFFC0h, as seven nibbles.
    EXPECT_TRUE(HasRun(steps, {"r125=0", "r1=14", "r125=1", "r1=0", "r1=15", "r1=15", "r1=15", "r1=15", "r1=15",
                               "r1=12", "r1=0", "r1=0", "r1=165", "r1=10", "r1=60", "r1=3", "r122=0"}))
        << Join(steps);

    ChipStart = 0x1F0000;
    ChipEnd = 0x1FFFFF;
    ClearLinkFailure();
    view.writes = {10, 119, 124};
    {
        StepRecorder rec(*trace);
        int mark = LogLineCount();
        OpErase(mark);
        HwFunc.Reset();
        steps = StepsOf(*trace, view);
    }
    // The layout row states 35 blocks, one more than its regions: the 16 KB
    // top boot block, where the regions end.
    EXPECT_EQ(CountStep(steps, "r119=0"), 35) << "a lock register cleared for each of the 35 blocks";
    // Firmware-hub cycles: 20h, D0h at each of the four blocks of the last
    // 64 K (32, 8, 8 and 16 KB).
    EXPECT_EQ(CountRun(steps, {"r10=255", "r119=32", "r10=255", "r119=208"}), 4) << Join(steps);
    EXPECT_EQ(CountRun(steps, {"r10=191", "r119=0"}), 4) << "lock registers of the last 64 K, FFBF0002h up";

    Select("SST49LF016C-LPC");
    ChipStart = 0;
    ChipEnd = 0xFF;
    view.writes = {123, 126};
    view.switches = true;
    ClearLinkFailure();
    {
        StepRecorder rec(*trace);
        int mark = LogLineCount();
        OpRead(mark, 2, 1);
        HwFunc.Reset();
        steps = StepsOf(*trace, view);
    }
    EXPECT_EQ(CountStep(steps, "r123=0"), 8192) << "one LPC read a byte, 8192 a transfer";
    EXPECT_FALSE(board->AnySupplyOn());
}

// The 4-bit records against the part itself: the engine's cycles give the
// turn-around and take the part's sync on the clock after it, so the
// identifier, the array and the lock and erase writes all come through.
TEST_F(FirmwareHub, NibbleRecordsTalkToThePart) {
    for (const char* device : {"SST49LF016C", "SST49LF016C-LPC"}) {
        SCOPED_TRACE(device);
        Select(device);
        port->SelectDevice("SST49LF016C-33", 0);
        auto& chip = board->Sock().chip->Array();
        ClearLinkFailure();
        InitOpState();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        IdRd = IdRd2 = 0;
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_EQ(IdRd, 0xBF);
        EXPECT_EQ(IdRd2, 0x4C);
        for (std::uint32_t i = 0; i < 0x200; ++i) chip[0x1F0000 + i] = static_cast<std::uint8_t>(i * 7 + 0x30);
        ChipStart = 0x1F0000;
        ChipEnd = 0x1F01FF;
        BufStart = 0;
        BufEnd = 0x1FF;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < 0x200; ++i) ASSERT_EQ(Buffer8[i], chip[0x1F0000 + i]) << i;
        ChipEnd = 0x1FFFFF;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(chip[0x1F0000], 0xFF);
        EXPECT_EQ(chip[0x1F01FF], 0xFF);
    }
}

// The second bus-engine model runs both parallel-mode records and the
// factory-programmed flash the same way.
TEST_F(FirmwareHub, TheOtherBusEngineModelRunsTheRecords) {
    for (const char* device : {"SST49LF008A", "82802AB", "28F640P30B"}) {
        SCOPED_TRACE(device);
        const DeviceEntry* dev = FindDevice(device);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 9)) << ui.LogText();
        svIdCheck.Set(1);
        svEraseBeforePgm.Set(1);
        AutoMask.Set(kAutoWordSet | kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify);
        ChipStart = 0x7F0;
        ChipEnd = 0x80F;
        BufStart = 0;
        BufEnd = CurDev.DataWidth > 8 ? 2 * 0x20 - 1 : 0x1F;
        for (std::uint32_t i = 0; i <= BufEnd; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 13 + 1);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        const auto& chip = board->Sock().chip->Array();
        const std::size_t at = CurDev.DataWidth > 8 ? 2 * 0x7F0 : 0x7F0;
        for (std::uint32_t i = 0; i <= BufEnd; ++i) ASSERT_EQ(chip[at + i], Buffer8[i]) << i;
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// The part's absolute maximum is 4.0 V: a row programming at 5 V harms it,
// and the family does not hide that.
TEST_F(FirmwareHub, FiveVoltsOnTheSupplyIsDamage) {
    Select("SST49LF008A");
    pg.Vccp = 500;
    ChipStart = 0;
    ChipEnd = 0xF;
    BufStart = 0;
    BufEnd = 0xF;
    ClearLinkFailure();
    ui.answers.assign(64, true);
    int mark = LogLineCount();
    RunOp(mark, kCmdProgram);
    EXPECT_FALSE(board->AnySupplyOn());
    ASSERT_FALSE(board->Sock().damage.empty());
    EXPECT_THAT(board->Sock().damage.front(), ::testing::HasSubstr("VCC above its maximum"));
    board->Sock().damage.clear();
}

}  // namespace
}  // namespace fennick::test
