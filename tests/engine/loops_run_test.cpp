#include <gmock/gmock.h>

#include <functional>

#include "buffer/device_buffer.h"
#include "core/progress.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_sampler.h"
#include "engine/pulse_program.h"
#include "engine/sequencer.h"
#include "hw/eprom_pins.h"
#include "hw/sim_bench.h"
#include "hw/usb/usb_transport.h"
#include "sim/sim_port_io.h"
#include "support/temp_dir.h"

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


// A 27C256 programmed, verified and read through the whole path on the
// range walker and the pulse programmer, on a direct model (0) and a queued
// one (8). The algorithm is one routine for both: it samples the data pins
// and takes the values back in order.
using P = Eprom27C256Pins;
constexpr int kCe = 20, kOe = 22, kVpp = 1, kVcc = 28, kGnd = 14;
constexpr int kAlgo = 2;
constexpr std::uint32_t kImage = 0x800;  // buffer bytes the tests look at

const int kDataSock[8] = {P::S(11), P::S(12), P::S(13), P::S(15), P::S(16), P::S(17), P::S(18), P::S(19)};

PinSampler samples;
std::function<void(std::uint32_t)> onCell;  // a test's hook at each programmed cell

void PowerUp(int vcc) {
    HwFunc.SetLevel(0, vcc);
    HwFunc.SetLevel(4, vcc);
    HwFunc.GndPin(P::S(kGnd), 1);
    HwFunc.VccPin(P::S(kVcc), 1);
}

void SampleCell() {
    for (int d : kDataSock) HwFunc.SetPin(d, 2);
    HwFunc.SetPin(P::S(kOe), 0);
    HwFunc.SetPin(P::S(kCe), 0);
    samples.SampleBus(kDataSock);
    HwFunc.SetPin(P::S(kCe), 1);
    HwFunc.SetPin(P::S(kOe), 1);
}

void DriveData(std::uint32_t v) {
    for (int i = 0; i < 8; ++i) HwFunc.SetPin(kDataSock[i], static_cast<int>((v >> i) & 1));
}

void CePulse(std::uint32_t us) {
    HwFunc.SetPin(P::S(kCe), 0);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(P::S(kCe), 1);
}

int EpromRead(int type) {
    samples.Clear();
    PowerUp(50);
    HwFunc.SetPin(P::S(kCe), 1);
    HwFunc.SetPin(P::S(kOe), 1);
    CellReader r;
    r.samples = &samples;
    r.batch = 64;
    r.Issue = [](std::uint32_t a) {
        P::Address(static_cast<int>(a));
        SampleCell();
        return 1;
    };
    r.Value = [] { return static_cast<std::uint32_t>(samples.NextBits(8)); };
    return WalkRead(DeviceRange(), r, type);
}

int EpromProgram() {
    samples.Clear();
    USB_Func.PgmPage = 64;
    PowerUp(62);
    HwFunc.SetPin(P::S(kCe), 1);
    HwFunc.SetPin(P::S(kOe), 1);
    HwFunc.SetLevel(1, 127);
    HwFunc.VppPin(P::S(kVpp), 1);
    PulseSteps s;
    s.samples = &samples;
    s.CellSetup = [](std::uint32_t a) {
        if (onCell) onCell(a);
        P::Address(static_cast<int>(a));
    };
    s.Pulse = [] {
        DriveData(OpState.pgm_d);
        CePulse(100);
        return 1;
    };
    s.AfterPulse = SampleCell;
    s.ReadBack = [] { return static_cast<std::uint32_t>(samples.NextBits(8)); };
    s.OverPgm = [](std::uint32_t us) {
        DriveData(OpState.pgm_d);
        CePulse(us);
    };
    return PulseProgram(ChipStart, ChipEnd, MakePulseRow(25, 100, 3), s);
}

class LoopRun : public SimBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SimBench::SetUp();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetSequencer();
        RegisterEngineServices();
        records.resize(kAlgo + 1);
        records[kAlgo].Read = EpromRead;
        records[kAlgo].Program = EpromProgram;
        AlgoTables tables;
        tables.Usb = records;
        tables.Main = records;
        SetAlgoTables(tables);
        CurDev.Algo = kAlgo;
        CurDev.DataWidth = 8;
        CurDev.Size = 0x8000;
        CurDev.OpFlags = kOpBlank | kOpProgram | kOpRead | kOpVerify;
        pg.VccN = pg.VccL = pg.VccH = 50;
        RunSettings();
        SetRange(0, 0x3FF, 0, 0);

        if (Model() == 0) {
            sim::LptProgrammerSetup setup;
            setup.model = 0;
            setup.makerTag = Maker().makerTag;
            auto io = std::make_unique<sim::SimPortIo>(setup, port->Clock());
            lptIo = io.get();
            lptIo->SetImageFolder(chipDir.path());
            lptIo->SelectDevice("M27C256");
            InstallPortIo(std::move(io));
            CurDev.DownNo = 4;
            LptPortIdx = 1;
            LptBase = 0x378;
            ASSERT_EQ(Connect(0, kConnectStartup), 1) << ui.LogText();
        } else {
            usb = &Plug(8);
            port->SetImageFolder(chipDir.path());
            port->SelectDevice("M27C256");
            ASSERT_EQ(Connect(8, kConnectStartup), 1) << ui.LogText();
            CurDev.DownNo = static_cast<std::uint32_t>(CurLogic);
        }
        Fill();
    }
    void TearDown() override {
        onCell = nullptr;
        SetAlgoTables({});  // the tables point into this fixture's records
        SplitMode = 0;
        FreeBuffers();
        BufHooks() = {};
        SimBench::TearDown();
    }

    int Model() const { return GetParam(); }
    sim::Board& Board() { return Model() == 0 ? lptIo->Programmer().board() : usb->board(); }
    sim::Faults& Faults() { return Model() == 0 ? lptIo->Programmer().faults() : usb->faults(); }
    std::vector<std::uint8_t>& Chip() { return Board().Sock().chip->Array(); }

    static void SetRange(std::uint32_t first, std::uint32_t last, std::uint32_t bufStart, int split) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = bufStart;
        BufEnd = bufStart + (last - first + 1) * (split == 0 ? 1 : 2) - 1;
        SplitMode = split;
    }
    static std::uint8_t Pattern(std::uint32_t i) { return static_cast<std::uint8_t>(i * 13 + 1); }
    static void Fill() {
        for (std::uint32_t i = 0; i < kImage; ++i) Buffer8[i] = Pattern(i);
    }
    int Run(int opCode) {
        int mark = LogLineCount();
        const int r = RunOp(mark, opCode);
        EXPECT_FALSE(Board().AnySupplyOn()) << "socket left powered";
        return r;
    }

    std::vector<AlgoRecord> records;
    TempDir dir, chipDir;
    sim::UsbProgrammer* usb = nullptr;
    sim::SimPortIo* lptIo = nullptr;
};

TEST_P(LoopRun, RangesBufferStartsAndSplitsProgramAndReadBackExactlyTheirCells) {
    struct Case {
        const char* what;
        std::uint32_t first, last, bufStart;
        int split;
    };
    const Case cases[] = {
        {"whole slice", 0, 0x3FF, 0, 0},
        {"starts and ends inside a page, buffer start above 0", 0x123, 0x2F0, 0x40, 0},
        {"even lane", 0x10, 0x8F, 0x20, 1},
        {"odd lane", 0x10, 0x8F, 0x20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(Chip().begin(), Chip().end(), 0xFF);
        SetRange(c.first, c.last, c.bufStart, c.split);
        Fill();
        const std::uint32_t stride = c.split == 0 ? 1 : 2, lane = c.split == 2 ? 1 : 0;
        auto bufAt = [&](std::uint32_t a) { return c.bufStart + (a - c.first) * stride + lane; };

        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Verification ok."));
        for (std::uint32_t a = c.first; a <= c.last; ++a) ASSERT_EQ(Chip()[a], Pattern(bufAt(a))) << std::hex << a;
        if (c.first > 0) {
            EXPECT_EQ(Chip()[c.first - 1], 0xFF);
        }
        EXPECT_EQ(Chip()[c.last + 1], 0xFF) << "nothing past the device end";

        std::fill(Buffer8, Buffer8 + kImage, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a) ASSERT_EQ(Buffer8[bufAt(a)], Pattern(bufAt(a))) << std::hex << a;
        if (stride == 2) {
            EXPECT_EQ(Buffer8[bufAt(c.first) ^ 1], 0) << "the other lane is left alone";
        }
        EXPECT_EQ(Buffer8[bufAt(c.last) + stride], 0) << "nothing stored past the last cell";
    }
}

TEST_P(LoopRun, AStuckBitFailsAtItsAddressAfterThePulseBudgetAndTheBufferStays) {
    Faults().stuckBitAddr = 0x155;
    Faults().stuckBitMask = 0x80;
    Buffer8[0x155] = 0x5A;
    const std::vector<std::uint8_t> before(Buffer8, Buffer8 + kImage);
    int pulsesAtCell = 0;
    onCell = [&](std::uint32_t a) { pulsesAtCell += a == 0x155; };
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("  Chip addr:0000155h  data:DAh")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Buffer addr:0000155h  data:5Ah"));
    EXPECT_EQ(Chip()[0x154], Pattern(0x154)) << "cells before it are programmed";
    EXPECT_EQ(Chip()[0x155] & 0x7F, 0x5A);
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer8, Buffer8 + kImage), before);
    // Direct: one set-up and 24 pulses; queued: a set-up before each of the 24 pulses.
    EXPECT_EQ(pulsesAtCell, Model() == 0 ? 1 : 24);
}

TEST_P(LoopRun, AConfirmedAbortStopsProgrammingWithUserBreak) {
    onCell = [](std::uint32_t a) {
        if (a == 0x180) AbortReq = 1;
    };
    ui.answers = {true};
    EXPECT_EQ(Run(kCmdProgram), 3);
    EXPECT_EQ(Chip()[0x17F], Pattern(0x17F));
    EXPECT_EQ(Chip()[0x200], 0xFF) << "stopped at the next progress point";
    EXPECT_FALSE(ui.LogHas("Program ok."));
}

TEST_P(LoopRun, APollingErrorAfterTheLastProgressPointStillFailsTheProgram) {
    // The status turns bad once the last page has gone out: only the check
    // after the loop can see it.
    Svc().PollingErrCheck = [] { return OpState.CurAddr >= 0x3C0 ? -1 : 1; };
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Program ok."));
}

INSTANTIATE_TEST_SUITE_P(DirectAndQueued, LoopRun, ::testing::Values(0, 8),
                         [](const auto& info) { return info.param == 0 ? "Direct" : "Queued"; });

// Queued only: the programmer stops answering during the last, partial batch
// of a read; the read fails instead of storing what the batch never returned.
class QueuedLoopRun : public LoopRun {};

TEST_P(QueuedLoopRun, AProgrammerNeverReadyInTheLastBatchFailsTheRead) {
    SetRange(0, 0x3F4, 0, 0);  // 0x3F5 cells: the last batch holds 53
    records[kAlgo].Read = [this](int type) {
        samples.Clear();
        PowerUp(50);
        CellReader r;
        r.samples = &samples;
        r.batch = 64;
        r.Issue = [this](std::uint32_t a) {
            if (a == 0x3F0) Faults().neverReady = true;  // inside the last batch
            P::Address(static_cast<int>(a));
            SampleCell();
            return 1;
        };
        r.Value = [] { return static_cast<std::uint32_t>(samples.NextBits(8)); };
        return WalkRead(DeviceRange(), r, type);
    };
    AlgoTables tables;
    tables.Usb = records;
    tables.Main = records;
    SetAlgoTables(tables);
    std::fill(Buffer8, Buffer8 + kImage, 0);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_FALSE(ui.LogHas("Read ok.")) << ui.LogText();
    EXPECT_EQ(Buffer8[0x3C0], 0) << "no value of the lost batch is stored";
}

// The named per-cell loop on its own: reads queued cell by cell and decoded
// by USB_Func.ReadFunc, a full batch of VfyPage inside the loop and the
// partial one after it, each value exactly once.
TEST_P(QueuedLoopRun, RdLoop8DecodesTheFullBatchAndThePartialOneAfterIt) {
    SetRange(0, 299, 0, 0);
    int decoded = 0;
    records[kAlgo].Read = [&decoded](int type) {
        PowerUp(50);
        USB_Func.VfyPage = 256;
        USB_Func.ReadFunc = [&decoded] {
            ++decoded;
            std::uint32_t v = 0;
            for (int i = 0; i < 8; ++i) v |= static_cast<std::uint32_t>(HwFunc.GetPin(kDataSock[i])) << i;
            return v;
        };
        return RdLoop8(ChipStart, ChipEnd,
                       [] {
                           P::Address(static_cast<int>(OpState.CurAddr));
                           for (int d : kDataSock) HwFunc.SetPin(d, 2);
                           HwFunc.SetPin(P::S(kOe), 0);
                           HwFunc.SetPin(P::S(kCe), 0);
                           for (int d : kDataSock) HwFunc.RdPin(d);
                           HwFunc.SetPin(P::S(kCe), 1);
                           return 1;
                       },
                       type);
    };
    AlgoTables tables;
    tables.Usb = records;
    SetAlgoTables(tables);
    for (std::uint32_t a = 0; a < 300; ++a) Chip()[a] = static_cast<std::uint8_t>(a ^ 0x5A);
    std::fill(Buffer8, Buffer8 + kImage, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(decoded, 300);
    EXPECT_EQ(Buffer8[255], static_cast<std::uint8_t>(255 ^ 0x5A));
    EXPECT_EQ(Buffer8[299], static_cast<std::uint8_t>(299 ^ 0x5A));
    EXPECT_EQ(Buffer8[300], 0);
}

INSTANTIATE_TEST_SUITE_P(Queued, QueuedLoopRun, ::testing::Values(8));

}  // namespace
}  // namespace fennick::test
