#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "catalogue/at45_sectors.h"
#include "core/services.h"
#include "engine/algo_helpers.h"
#include "engine/bounded_wait.h"
#include "engine/dev_names.h"
#include "engine/dumps.h"
#include "engine/loops.h"
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/presets.h"
#include "engine/pulse_program.h"
#include "engine/reg_engine.h"
#include "engine_fixture.h"
#include "hw/usb/usb_transport.h"

namespace fennick::test {
namespace {

// A pulse row of a try count, an over-program unit and factor.
PulseRow MakePulseRow(int count, std::uint32_t unit, int overFactor) {
    PulseRow r;
    r.count = count;
    r.unit = unit;
    r.overFactor = overFactor;
    return r;
}


using ::testing::ElementsAre;

std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(EngineHelpers, ReflectedCrcsGiveTheirCheckValues) {
    EXPECT_EQ(Crc16Lsb(Bytes("123456789"), 0xA001, 0), 0xBB3D);
    EXPECT_EQ(Crc8Lsb(Bytes("123456789"), 0x8C, 0), 0xA1);
}

TEST(EngineHelpers, BitFieldsAndWords) {
    std::uint8_t b = 0xFF;
    SetBitField8(b, 0x0C, 1, 2);
    EXPECT_EQ(b, 0xF7);
    EXPECT_EQ(Words4ToU64(1, 2, 3, 4), 0x0004000300020001ull);
    std::uint32_t v = 0x12345678;
    Swap16InPlace(v);
    EXPECT_EQ(v, 0x12347856u);
}

TEST(EngineHelpers, MaskedCellStepsStoreCompareAndCheckBlank) {
    struct Row {
        int type;
        std::uint8_t stored;
        std::uint32_t value, mask;
        int result;
        std::uint8_t after;
    };
    const Row rows[] = {
        {2, 0x00, 0xA5, 0x0F, 1, 0x05},  // store takes the masked value
        {3, 0x05, 0xF5, 0x0F, 1, 0x05},  // compare looks under the mask only
        {3, 0x06, 0xF5, 0x0F, -1, 0x06},
        {0, 0x00, 0x0F, 0x0F, 1, 0x00},  // blank: every masked bit set
        {0, 0x00, 0x0E, 0x0F, -1, 0x00},
    };
    for (const Row& r : rows) {
        std::uint8_t cell = r.stored;
        EXPECT_EQ(ChkData8(cell, r.value, r.mask, r.type), r.result) << "type " << r.type;
        EXPECT_EQ(cell, r.after);
    }
    std::uint16_t reg = 0x1234;
    EXPECT_EQ(CmpReg16(0x1235, reg, 0xFFFE, 3), 1);
    EXPECT_EQ(CmpReg16(0x1334, reg, 0xFFFF, 3), -1);
    EXPECT_EQ(CmpReg16(0xBEEF, reg, 0, 2), 1);
    EXPECT_EQ(reg, 0xBEEF);
}

TEST(EngineHelpers, HexTextAndKeys) {
    EXPECT_EQ(HexStrToU64("0123456789ABCDEF", 16), 0x0123456789ABCDEFull);
    EXPECT_EQ(HexStrToU64("ff", 16), 0xFFu);
    EXPECT_EQ(HexStrToInt("000001aG"), 0x1Au) << "digits up to the first other character";
    EXPECT_EQ(HexStrToInt("123456789"), 0x23456789u) << "a longer text keeps its low 32 bits";
    EXPECT_EQ(HexToByte("A5FF"), 0xA5);
    EXPECT_EQ(IntPow(3, 4), 81);
    char k = 'c';
    EXPECT_TRUE(KeyHexOnly(k));
    EXPECT_EQ(k, 'C');
    k = 'g';
    EXPECT_FALSE(KeyHexOnly(k));
    EXPECT_EQ(k, 0);
    k = '2';
    EXPECT_FALSE(KeyBinOnly(k));
    k = 8;
    EXPECT_TRUE(KeyDecOnly(k)) << "backspace passes";
}

TEST(EngineHelpers, NameListsIgnoreTheInterfaceSuffix) {
    EXPECT_TRUE(NameIsOneOf("W25Q128JV(Quad_IO)", "W25Q", "32JV/64JV/128JV"));
    EXPECT_TRUE(NameIsOneOf("W25Q64JV(QPI)", "W25Q", "32JV/64JV/128JV"));
    EXPECT_FALSE(NameIsOneOf("W25Q128JVX", "W25Q", "32JV/64JV/128JV"));
    EXPECT_FALSE(NameIsOneOf("X25Q32JV", "W25Q", "32JV"));
    EXPECT_EQ(DevNameBase("MX25L(QPI)(Quad_IO)"), "MX25L");
    EXPECT_EQ(ChrPos("AB/C", '/'), 3);
    EXPECT_EQ(ChrPos("ABC", '/'), 0);
}

class EngineState : public EngineTest {};

// While the handler panel is open, an operation's status line reaches it
// once, marked as a pass or a failure; plain log lines stay plain.
TEST_F(EngineState, StatusLinesReachTheSerialPanelOnceWithTheirResult) {
    std::vector<std::string> plain, status;
    Svc().SerialEcho = [&](std::string_view l) { plain.emplace_back(l); };
    Svc().SerialEchoStatus = [&](std::string_view l, bool fail) { status.push_back((fail ? "fail " : "pass ") + std::string(l)); };
    SerialRemote = 1;
    const int mark = LogLineCount();
    LogLine("Programming ...");
    LogSetLine(mark, "%s", "Program ok.");      // replaces the progress line
    LogSetLine(LogLineCount(), "%s", "Verify ok.");  // appended
    const int failMark = LogLineCount();
    LogLine("Verifying ...");
    LogSetLineErr(failMark, "%s", "Verify error!");
    SerialRemote = 0;
    LogSetLine(LogLineCount(), "%s", "Quiet ok.");
    EXPECT_EQ(plain, (std::vector<std::string>{"Programming ...", "Verifying ..."}));
    EXPECT_EQ(status, (std::vector<std::string>{"pass Program ok.", "pass Verify ok.", "fail Verify error!"}));
    EXPECT_EQ(LogLineCount(), mark + 4);
}

TEST_F(EngineState, HexDumpOfTwentyBytesWritesTwoLinesAndTheirSum) {
    std::vector<std::uint8_t> block(20);
    for (int i = 0; i < 20; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x41 + i);
    const int before = static_cast<int>(ui.log.size());
    HexDump(block, false);
    ASSERT_EQ(static_cast<int>(ui.log.size()) - before, 6);
    EXPECT_EQ(ui.log[before + 4].substr(0, 20), "0010 51 52 53 54    ");
    EXPECT_EQ(ui.log[before + 4].substr(4 + 49, 4), "QRST");
    EXPECT_EQ(ui.log[before + 5], "sum:05D2");  // 20 x 0x41 + (0 + ... + 19)
}

TEST_F(EngineState, SectorWalkCoversEveryRunInOrder) {
    const SectorPair runs[] = {{4, 8}, {32, 63}, {0, 0}};
    std::vector<std::uint32_t> starts;
    EXPECT_EQ(ForEachSector(runs, 0, [&](std::uint32_t a) { return starts.push_back(a), 1; }, false), 1);
    ASSERT_EQ(starts.size(), 71u);
    EXPECT_EQ(starts[8], 32768u);
    EXPECT_EQ(starts[70], 32768u + 62u * 32768u);
    EXPECT_EQ(ForEachSector(runs, 3, [](std::uint32_t a) { return a == 8192 ? -1 : 1; }, false), -1);
}

TEST_F(EngineState, AddrModCheckActsOnlyAtMultiplesAndPollsWhileProgramming) {
    int polls = 0;
    Svc().PollingErrCheck = [&] { return ++polls, 1; };
    OpType = 1;
    CurDev.PollMode = 7;
    OpState.AddrMod = 256;
    for (std::uint32_t a : {0u, 1u, 255u, 256u, 300u, 512u}) EXPECT_EQ(AddrModCheck(a), 1);
    EXPECT_EQ(polls, 3);
    Svc().PollingErrCheck = [] { return -1; };
    EXPECT_EQ(AddrModCheck(1024), -1);
    CurDev.PollMode = 0;
    EXPECT_EQ(AddrModCheck(1024), 1) << "devices without engine polling are not asked";
    OpState.AddrMod = 0;
    EXPECT_EQ(AddrModCheck(5), 1) << "a zero step counts as one";
    AbortReq = 1;
    ui.answers = {true};
    EXPECT_EQ(AddrModCheck(6), 3);
    OpType = 0;
}

// A direct cell that verifies on pulse `okAt` (0: never), counting pulses.
struct FakeCell {
    int okAt = 0, pulses = 0;
    std::uint32_t overTime = 0;
    std::uint32_t wrongRead = 0;  // non-zero: every read gives this
    PulseSteps Steps() {
        PulseSteps s;
        s.Pulse = [this] { return ++pulses, 1; };
        s.AfterPulse = [this] {
            OpState.read_d = wrongRead ? wrongRead : (pulses == okAt ? OpState.pgm_d : 0xFF);
        };
        s.OverPgm = [this](std::uint32_t t) { overTime = t; };
        return s;
    }
};

TEST_F(EngineState, PulseBudgetAndOverProgramTime) {
    LptDirect = 1;
    Buffer8[0] = 0x12;
    FakeCell third{3};
    EXPECT_EQ(PulseProgram(0, 0, MakePulseRow(25, 100, 1), third.Steps()), 1);
    EXPECT_EQ(third.pulses, 3);
    EXPECT_EQ(third.overTime, 300u) << "pulses used x the unit";

    FakeCell never;
    InitOpState();
    EXPECT_EQ(PulseProgram(0, 0, MakePulseRow(25, 100, 1), never.Steps()), -1);
    EXPECT_EQ(never.pulses, 24) << "at most count - 1 pulses";

    FakeCell over;
    over.wrongRead = 0x02;  // a 0 where the buffer has a 1: no pulse can mend it
    InitOpState();
    EXPECT_EQ(PulseProgram(0, 0, MakePulseRow(25, 100, 1), over.Steps()), -1);
    EXPECT_EQ(over.pulses, 1);

    FakeCell blank;
    Buffer8[0] = 0xFF;
    InitOpState();
    EXPECT_EQ(PulseProgram(0, 0, MakePulseRow(25, 100, 1), blank.Steps()), 1);
    EXPECT_EQ(blank.pulses, 0) << "blank cells are not pulsed";
    EXPECT_EQ(PulseRetryCount(188), 5);
    pg.Retry = 7;
    EXPECT_EQ(PulseRetryCount(999), 7);
}

// A row that passes failed cells over: each cell that never verifies is
// passed while the row says so, the next one fails the walk at its address.
TEST_F(EngineState, FailedCellsPassedOverWhileTheRowAllows) {
    LptDirect = 1;
    ChipStart = 0;
    ChipEnd = 3;
    for (int i = 0; i < 4; ++i) Buffer8[i] = 0x12;
    FakeCell never;
    int passes = 2;
    PulseRow row = MakePulseRow(4, 0, 0);
    row.passFailed = [&] { return passes-- > 0; };
    EXPECT_EQ(PulseProgram(0, 3, row, never.Steps()), -1);
    EXPECT_EQ(OpState.CurAddr, 2u);
    EXPECT_EQ(never.pulses, 9) << "three pulses a cell, three cells";
}

TEST_F(EngineState, PageRetriesTraceEachPassAndGiveUp) {
    ui.traceVisible = true;
    ChipStart = 0;
    ChipEnd = 15;
    OpState.Page = 16;
    int pages = 0;
    const int r = PgmLoopRetry8(
        [&] {
            ++pages;
            std::fill(CmpBuf.begin(), CmpBuf.begin() + 16, 0x00);  // never what the buffer holds
            return 1;
        },
        1, 3);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(pages, 3);
    EXPECT_THAT(ui.trace, ::testing::IsSupersetOf({"Retry:0", "Retry:1", "Retry:2"}));
    EXPECT_EQ(OpState.Cur, 0) << "the page's first cell, for the report and a retry";
}

TEST_F(EngineState, PageCellsAreTheRunningStepsInsideALoopAndThePageSizeOutside) {
    LptDirect = 1;
    ChipStart = 0;
    ChipEnd = 19;
    OpState.Page = 16;
    std::fill_n(Buffer8, 16, std::uint8_t{0xFF});
    Buffer8[10] = 0x00;
    std::vector<int> steps;
    EXPECT_EQ(PgmLoopChunk([&] { return steps.push_back(CurPageCells()), 1; }), 1);
    EXPECT_THAT(steps, ElementsAre(16, 4)) << "the last page of the range is short";
    EXPECT_EQ(CurPageCells(), 16) << "not the last step of the loop that ended";
    InitOpState();
    OpState.Page = 16;
    EXPECT_FALSE(IsBufBlankChunk8()) << "the whole page is looked at, cell 10 included";

    USB_Func.PgmPage = 1;
    steps.clear();
    EXPECT_EQ(PgmLoop8Page(0, 2, [&] { return steps.push_back(CurPageCells()), 1; }), 1);
    EXPECT_THAT(steps, ElementsAre(1, 1, 1)) << "one-cell pages";
}

TEST_F(EngineState, FuseCellStepsOfTheLogicDevices) {
    OpState.FuseProgress = 0;
    OpState.blankchar = 1;
    OpState.secchar = 1;
    CurDev.UesAddr = 100;
    CurDev.UesLen = 64;
    SetBufBit(120, 1);
    struct Row {
        std::uint32_t algo, fuse, word;
        int type, result;
    };
    const Row rows[] = {
        {0, 120, 0, 3, -1},     // a signature fuse is verified like any other
        {0, 120, 1, 3, 1},
        {0, 6400, 0, 0, -1},    // blank reads 1
        {241, 6400, 0, 0, 1},   // algorithm 241 has no blank test above fuse 6399
        {241, 6399, 0, 0, -1},
        {0, 99, 0, 6, -1},      // after security: below the signature the secured value
        {0, 150, 0, 6, 1},      // from the signature up anything
    };
    for (const Row& r : rows) {
        CurDev.Algo = r.algo;
        OpState.ErrFlag = 0;
        OpState.FailAddr = 0;
        EXPECT_EQ(BitCellStep(r.fuse, 0, r.word, r.type), 0u);
        EXPECT_EQ(OpState.ErrFlag, r.result == -1 ? 1 : 0) << "fuse " << r.fuse << " type " << r.type;
        EXPECT_EQ(OpState.FailAddr, r.result == -1 ? r.fuse : 0u) << "only a failing fuse is recorded";
    }
    EXPECT_EQ(BitCellStep(7, 1, 0x2, 2), 0u);
    EXPECT_EQ(GetBufBit(7), 1) << "read stores bit (word >> shift) & 1";
}

TEST_F(EngineState, PageRoutinesCountingByPageMoveOnlyTheCellsOfTheStep) {
    LptDirect = 1;
    ChipStart = 8;
    ChipEnd = 0x27;
    OpState.Page = 16;
    USB_Func.PgmPage = 16;
    std::vector<std::uint32_t> pages;
    auto routine = [&] { return pages.push_back(OpState.Page), 1; };
    EXPECT_EQ(PgmLoopChunk(routine), 1);
    EXPECT_EQ(PgmLoop8Page(8, 0x27, routine), 1);
    EXPECT_EQ(RdLoopChunk8(routine, 2), 1);
    EXPECT_THAT(pages, ElementsAre(8, 16, 8, 8, 16, 8, 16, 16)) << "a range inside pages starts and ends short";
    EXPECT_EQ(OpState.Page, 16u);
}

TEST_F(EngineState, CellProgramLoopsMakeEveryCellAnEvent) {
    LptDirect = 1;
    DevType = 1;  // a fuse-map device's progress counts the events
    CurDev.Size = 1000;
    InitOpState();
    ResetProgress();
    ASSERT_EQ(OpState.AddrMod, 256);
    EXPECT_EQ(PgmLoop8(0, 199, [] { return 1; }), 1);
    EXPECT_EQ(ProgressCalls, 200);
    ResetProgress();
    ui.answers = {true};
    int cells = 0;
    EXPECT_EQ(PgmLoop8(0, 199, [&] { return ++cells == 5 ? (AbortReq = 1, 1) : 1; }), 3);
    EXPECT_EQ(cells, 5) << "the next cell sees the abort";
}

TEST_F(EngineState, EngineeringModeIsTheMarkerInBits8To15OfTheWindowFlags) {
    const std::uint32_t m = kEngMarker;
    for (auto [flags, on] : {std::pair{0u, false}, {(m << 8) | 1u, true}, {m, false}, {m << 16, false},
                             {((m ^ 1u) << 8), false}}) {
        svWindowFlags.Set(flags);
        EXPECT_EQ(IsEngMode(), on) << std::hex << flags;
    }
}

TEST_F(EngineState, FuseRowLoopSpreadsRowsOverColumns) {
    LptDirect = 1;
    std::vector<int> cols;
    auto cell = [&](int, int col, int, int, int) { return cols.push_back(col), 1; };
    auto check = [](int, int, int, int) { return 1; };
    EXPECT_EQ(PldRowLoopPgm(12, 13, 0, cell, check, 0, 2, 0), 1);
    EXPECT_EQ(PldRowLoopPgm(12, 13, 1, cell, check, 0, 2, 0), 1);
    EXPECT_THAT(cols, ElementsAre(215, 0));
}

TEST_F(EngineState, WaitsEndReadyTimedOutAbortedOrFailed) {
    int tries = 0;
    EXPECT_EQ(WaitUntil({5, 10}, [&] { return ++tries == 3 ? 1 : 0; }), WaitOutcome::Ready);
    EXPECT_EQ(tries, 3);
    tries = 0;
    EXPECT_EQ(WaitUntil({4, 10}, [&] { return ++tries, 0; }), WaitOutcome::TimedOut);
    EXPECT_EQ(tries, 4);
    EXPECT_EQ(WaitUntil({4, 10}, [] { return -1; }), WaitOutcome::Failed);
    AbortReq = 1;
    ui.answers = {true};
    EXPECT_EQ(WaitUntil({4, 10}, [] { return 0; }), WaitOutcome::Aborted);
    // A wait that is not breakable leaves the request for the loop round it.
    AbortReq = 1;
    const std::size_t asked = ui.questions.size();
    EXPECT_EQ(WaitUntil({.tries = 4, .breakable = false}, [] { return 0; }), WaitOutcome::TimedOut);
    EXPECT_EQ(AbortReq, 1);
    EXPECT_EQ(ui.questions.size(), asked);
    AbortReq = 0;
    EXPECT_EQ(WaitResult(WaitOutcome::Aborted), 3);
    EXPECT_EQ(WaitResult(WaitOutcome::TimedOut), -1);
}

TEST_F(EngineState, ShiftsUseOppositeBitOrdersForFlagOne) {
    std::vector<std::pair<int, int>> sets;
    HwFunc.SetPin = [&](int pin, int level) { sets.emplace_back(pin, level); };
    const std::vector<int> line = {1, 0, 0, 0};  // data pin reads 1 first, then 0s
    std::size_t next = 0;
    HwFunc.RdPin = [&](int) { return line[next++ % line.size()]; };
    EXPECT_EQ(PinShiftIn(5, 4, 6, 0, kShiftLsbFirst), 0x1u);
    next = 0;
    EXPECT_EQ(PinShiftIn(5, 4, 6, 0, 0), 0x8u);
    sets.clear();
    PinShiftOut(0x8, 5, 4, 6, 0, kShiftLsbFirst);  // most significant first
    std::vector<int> data;
    for (auto [pin, level] : sets)
        if (pin == 5) data.push_back(level);
    EXPECT_THAT(data, ElementsAre(1, 0, 0, 0));
}

TEST_F(EngineState, SamplesComeBackInOrderOnADirectModel) {
    LptDirect = 1;
    HwFunc.RdPin = [](int pin) { return pin % 2; };
    PinSampler s;
    const int pins[] = {1, 2, 3, 5};
    s.SampleBus(pins);
    s.Sample(4);
    EXPECT_EQ(s.Collect(), 1);
    EXPECT_EQ(s.NextBits(4), 0b1101u);
    EXPECT_EQ(s.Next(), 0);
    EXPECT_EQ(s.Pending(), 0);
}

TEST_F(EngineState, SignatureReadWithoutAnA9PinPowersNothing) {
    CurDev.DataWidth = 16;
    SchNo = 4;
    int switched = 0;
    HwFunc.VppPin = [&](int, int) { ++switched; };
    EXPECT_EQ(ReadIdSig(), -1);
    EXPECT_EQ(switched, 0);
    EXPECT_TRUE(ui.LogHas("No pin assignment for the signature pin A9"));
    SchNo = 0;
    EXPECT_EQ(SigA9Pin(8, 4), 34);
    EXPECT_EQ(SigA9Pin(16, 7), 9);
}

TEST_F(EngineState, DevicePresetsClearTheOptionAreaAndSetFixedRanges) {
    OptBuf8[100] = 0x5A;
    CurDev.Algo = 172;
    SubAlgo = 2;
    ChipEnd = BufEnd = 0xFFFF;
    svSecModeOpts[0].Set(1);
    svSecModeOpts[1].Set(7);
    svProtOpt507.Set(0);
    SetDeviceDefaults();
    EXPECT_EQ(OptBuf8[100], 0);
    EXPECT_EQ(ChipStart, 0xC000u);
    EXPECT_EQ(BufStart, 0xC000u);
    EXPECT_EQ(ChipEnd, 0xFFFFu);
    EXPECT_EQ(svSecModeOpts[1].Get(), 7) << "a record that holds the marker keeps its values";
    EXPECT_EQ(svProtOpt507.Get(), 0x82);
    EXPECT_EQ(svOtpBlockAddr[3].Get(), 0xFFFF);
    svOtpBlockAddr[3].Set(0x1234);
    SetDeviceDefaults();
    EXPECT_EQ(svOtpBlockAddr[3].Get(), 0x1234) << "applied once";

    CurDev.Algo = 43;
    CurDev.OpFlags = 0x100;
    CurDev.Size = 0x108000;  // 16 sectors
    svAt45ProtectText.Set("12-15");
    Svc().ParseSectorProtectLists = nullptr;
    SetDeviceDefaults();
    EXPECT_FALSE(ui.LogHas("not available")) << "the DataFlash lists come from the settings: " << ui.LogText();
    EXPECT_EQ(At45ProtectFlags[15], 1);
    svAt45ProtectText.Set("");
    CurDev.OpFlags = 0;
    int parsed = 0;
    Svc().ParseSectorProtectLists = [&] { ++parsed; };
    SetDeviceDefaults();
    EXPECT_EQ(parsed, 0) << "no option operation: the lists stay";
    CurDev.OpFlags = 0x100;
    SetDeviceDefaults();
    EXPECT_EQ(parsed, 1);
    SubAlgo = 0;
}

}  // namespace
}  // namespace fennick::test
