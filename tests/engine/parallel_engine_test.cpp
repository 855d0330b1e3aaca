#include "engine/bus/parallel_engine.h"

#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "buffer/device_buffer.h"
#include "core/progress.h"
#include "engine/bus/par_pin_map.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/power_scope.h"
#include "engine/sequencer.h"
#include "hw/link_state.h"
#include "hw/sim_bench.h"
#include "hw/usb/usb_transport.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

// A 27C256 on the parallel-bus engine of a simulated Yorvane-III, driven the
// way the bus-engine EPROM family drives it: the 28-pin socket scheme, EPROM
// cycle timing, block reads and the engine's own byte programming.
constexpr std::array<int, 15> kAddr{20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37};
constexpr std::array<int, 8> kData{21, 22, 23, 25, 26, 27, 28, 29};
constexpr int kCe = 30, kOe = 32, kVpp = 11, kVcc = 38, kGnd = 24;
constexpr int kAlgo = 0;
constexpr int kLogic = 4;
constexpr int kChunk = 0x100;

void FillScheme() {
    ClearParPinMap();
    for (std::size_t i = 0; i < kAddr.size(); ++i) ParPinMap.Addr[i] = static_cast<std::uint8_t>(kAddr[i]);
    for (std::size_t i = 0; i < kData.size(); ++i) ParPinMap.Data[i] = static_cast<std::uint8_t>(kData[i]);
    ParPinMap.C(kCtrlCe) = kCe;
    ParPinMap.C(kCtrlOe) = kOe;
    ParPinMap.C(kCtrlVpp) = kVpp;
    ParPinMap.C(kCtrlVcc) = kVcc;
    ParPinMap.C(kCtrlGnd) = kGnd;
}

int PowerUp(int op) {
    FillScheme();
    if (LoadParPinMap() != 1) return -1;
    HwFunc.WrReg(kParRegBusTiming, 0);
    HwFunc.WrReg(kParRegBusSpeed, 10);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp));
    SetParTopwp(static_cast<std::uint32_t>(pg.Topwp));
    OpState.VCCP = op == 1 ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    SetParPinFunc(kVpp, kParFuncHigh);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    return 1;
}

void PowerDown() {
    HwFunc.WrReg(kParRegEngine, 0);
    PowerDownSocket();
}

int Read(int type) {
    PowerScope power(PowerDown);
    if (PowerUp(2) != 1) return -1;
    SetAddr32(ChipStart);
    std::array<std::uint8_t, kChunk> cells{};
    for (std::uint32_t first = ChipStart; first <= ChipEnd; first += kChunk) {
        if (RdParBlock(kChunk, cells) != 1) return -1;
        for (std::uint32_t i = 0; i < kChunk && first + i <= ChipEnd; ++i) {
            OpState.CurAddr = first + i;
            OpState.read_d = cells[i];
            if (BlkRdVfy8(type) != 1) return -1;
        }
        if (int e = CheckEvent(first); e != 1) return e;
    }
    return 1;
}

int Program() {
    PowerScope power(PowerDown);
    if (PowerUp(1) != 1) return -1;
    SetParPinFunc(kVpp, kParFuncFloat);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        OpState.CurAddr = a;
        OpState.pgm_d = Buffer8[OpState.Cur];
        OpState.Cur += OpState.BuffInc;
        if (OpState.pgm_d == 0xFF) continue;
        SetAddr32(a);
        HwFunc.WrReg(kParRegBytePgm, static_cast<int>(OpState.pgm_d));
    }
    if (UsbFlush() != 1) return -1;
    return USB_PollingErrCheck();
}

class ParallelEngine : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        items[4000 + kLogic] = MakeStandIn(4000 + kLogic, "parallel bus logic", 3000);
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetSequencer();
        RegisterEngineServices();
        records.resize(kAlgo + 1);
        records[kAlgo].Read = Read;
        records[kAlgo].Program = Program;
        AlgoTables tables;
        tables.Bus = records;
        SetAlgoTables(tables);
        CurDev.Algo = kAlgo;
        CurDev.DataWidth = 8;
        CurDev.Size = 0x8000;
        CurDev.PinStyle = 198;
        CurDev.OpFlags = kOpBlank | kOpProgram | kOpRead | kOpVerify;
        ChipStart = 0x100;
        ChipEnd = 0x4FF;
        BufStart = 0x100;
        BufEnd = 0x4FF;
        pg.VccN = pg.VccL = pg.VccH = 50;
        pg.Vccp = 625;
        pg.Vpp = 1275;
        pg.Tpwp = 100;
        RunSettings();

        prog = &Plug(8);
        port->SetImageFolder(chipDir.path());
        port->SelectDevice("M27C256");
        ASSERT_EQ(Connect(8, kConnectStartup), 1);
        CurDev.DownNo = kLogic;
        for (std::uint32_t i = 0; i <= 0x4FF; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    void TearDown() override {
        SetAlgoTables({});  // the tables point into this fixture's records
        FreeBuffers();
        BufHooks() = {};
        SimBench::TearDown();
    }

    int Run(int opCode) {
        int mark = LogLineCount();
        return RunOp(mark, opCode);
    }
    std::vector<std::uint8_t>& Chip() { return prog->board().Sock().chip->Array(); }

    std::vector<AlgoRecord> records;
    TempDir dir, chipDir;
    sim::UsbProgrammer* prog = nullptr;
};

TEST_F(ParallelEngine, ProgramsVerifiesAndReadsA27C256FromAnUnalignedStart) {
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Blank check ok."));
    EXPECT_TRUE(ui.LogHas("Verification ok."));
    EXPECT_EQ(prog->LogicNumber(), kLogic);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (std::uint32_t a : {0x100u, 0x2A7u, 0x4FFu}) EXPECT_EQ(Chip()[a], static_cast<std::uint8_t>(a * 7 + 3)) << a;
    EXPECT_EQ(Chip()[0xFF], 0xFF) << "nothing before ChipStart is touched";
    EXPECT_EQ(Chip()[0x500], 0xFF) << "nothing past ChipEnd is touched";

    for (std::uint32_t i = 0; i <= 0x4FF; ++i) Buffer8[i] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x2A7], static_cast<std::uint8_t>(0x2A7 * 7 + 3));
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
}

TEST_F(ParallelEngine, AByteThatNeverProgramsFailsTheRunThroughThePollingStatus) {
    prog->faults().stuckBitAddr = 0x321;
    prog->faults().stuckBitMask = 0x01;
    Buffer8[0x321] = 0x40;
    svVfyAfterPgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

// Engine calls made directly, on the powered chip, after the first run has
// loaded the logic configuration.
class ParallelEngineCalls : public ParallelEngine {
protected:
    void SetUp() override {
        ParallelEngine::SetUp();
        ASSERT_EQ(HwFunc.DownLogic(kLogic), 1);
        Chip()[0x10] = 0x7F;
        Chip()[0x11] = 0x80;
        Chip()[0x12] = 0xA5;
        Chip()[0x13] = 0x3C;
        for (std::size_t a = 0x20; a < 0x30; ++a) Chip()[a] = 0x00;
        OpState.VCCV = 50;
        ASSERT_EQ(PowerUp(2), 1);
    }
    void TearDown() override {
        PowerDown();
        ParallelEngine::TearDown();
    }
};

TEST_F(ParallelEngineCalls, BlockReadsKeepTheLowByteOfEightBitWordsAndStepTheAddress) {
    SetAddr32(0x10);
    std::array<std::uint8_t, 3> three{};
    ASSERT_EQ(RdParBlock(3, three), 1);
    EXPECT_EQ(three, (std::array<std::uint8_t, 3>{0x7F, 0x80, 0xA5}));
    std::array<std::uint8_t, 1> next{};
    ASSERT_EQ(RdParBlock(1, next), 1);
    EXPECT_EQ(next[0], 0x3C) << "the next block continues after the last";

    std::array<std::uint8_t, 2> small{};
    EXPECT_EQ(RdParBlock(3, small), -1) << "a destination too small is refused";

    CurDev.DataWidth = 16;
    SetAddr32(0x12);
    std::array<std::uint8_t, 4> wide{};
    ASSERT_EQ(RdParBlock(2, wide), 1);
    EXPECT_EQ(wide, (std::array<std::uint8_t, 4>{0xA5, 0x00, 0x3C, 0x00}));
}

TEST_F(ParallelEngineCalls, StatusChecksLookAtBitSevenAndBitZeroOfTheFirstWord) {
    SetAddr32(0x11);
    EXPECT_EQ(PollParReady(10, false), 1);
    SetAddr32(0x20);
    const int before = prog->Transfers();
    EXPECT_EQ(PollParReady(4, false), -1);
    EXPECT_GE(prog->Transfers() - before, 4) << "every try reads the chip";
    SetAddr32(0x12);
    EXPECT_EQ(ChkParStatus0(1), 1);
    SetAddr32(0x12);
    EXPECT_EQ(ChkParStatus0(0), -1);
}

TEST_F(ParallelEngineCalls, AProgramCycleWhoseDataNeverShowsOnD7SetsTheErrorLatch) {
    // Without VPP the EPROM ignores the cycles and keeps reading its array.
    HwFunc.WrReg(kParRegBusTiming, 1);
    SetPollingMode(bmPolD7);
    SetParPollTime(50);
    WrFpgaReg32(kParRegPgmPrefix, 0x5555AAAA);
    WrFpgaReg32(kParRegPgmPrefix, 0);
    WrFpgaReg32(kParRegPgmPrefix, 0);
    WrFpgaReg32(kParRegPgmPrefix, 0);
    SetAddr32(0x11);  // reads 0x80
    HwFunc.WrReg(kParRegPgmCycle, 0x80);
    EXPECT_EQ(USB_PollingErrCheck(), 1) << "D7 equals the data's at once";
    SetAddr32(0x10);  // reads 0x7F
    HwFunc.WrReg(kParRegPgmCycle, 0x80);
    EXPECT_EQ(USB_PollingErrCheck(), -1);
    EXPECT_EQ(USB_PollingErrCheck(), 1) << "the check clears the latch";

    // A bus write of the algorithm's own, then polling started by 122 = 0.
    SetPollingMode(bmPolData);
    WrAddr32Data8(0x12, 0xA5);
    HwFunc.WrReg(kParRegOverPgm, 0);
    EXPECT_EQ(USB_PollingErrCheck(), 1);
    WrAddr32Data8(0x12, 0x5A);
    HwFunc.WrReg(kParRegOverPgm, 0);
    EXPECT_EQ(USB_PollingErrCheck(), -1);
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
}

TEST_F(ParallelEngineCalls, AnUnknownRegisterIsAnErrorOfTheConfiguration) {
    HwFunc.WrReg(111, 1);
    ASSERT_EQ(UsbFlush(), 1);
    EXPECT_THAT(Errors(*prog), ::testing::Contains(::testing::HasSubstr("unknown to logic configuration 4")));
}

// Register streams, recorded without a programmer.
class ParallelEngineRegisters : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHwFunc();
        ResetParPinMap();
        HwFunc.WrReg = [this](int reg, int value) { writes.push_back({reg, value}); };
    }
    void TearDown() override { ResetHwFunc(); }
    std::vector<std::pair<int, int>> writes;
};

using Writes = std::vector<std::pair<int, int>>;

TEST_F(ParallelEngineRegisters, PinFunctionsAndWideRegisters) {
    SetParPinFunc(kParNoPin, kParFuncCe);
    EXPECT_TRUE(writes.empty());
    SetParPinFunc(1, kParFuncCe);
    WrFpgaReg32(kParRegPollTime, 10000);
    SetParRdCount(0x0105);
    EXPECT_EQ(
        writes,
        (Writes{
            {112, 0}, {113, 47}, {121, 0x10}, {121, 0x27}, {121, 0}, {121, 0}, {116, 0x05}, {116, 0x01}, {117, 0}}));
    writes.clear();
    SetPollingMode(7);
    EXPECT_EQ(writes, (Writes{{120, 7}})) << "an unknown mode is traced and still written";
}

TEST_F(ParallelEngineRegisters, LoadingAByteWideMapRoutesEachDataPinToItsInput) {
    FillScheme();
    ParPinMap.C(kCtrlRyBy) = 44;
    LoadParPinMap();
    int dataFuncs = 0, routings = 0, addrFuncs = 0;
    for (std::size_t i = 0; i + 1 < writes.size(); i += 2) {
        ASSERT_EQ(writes[i].first, 112);
        ASSERT_EQ(writes[i + 1].first, 113);
        const int sel = writes[i].second, f = writes[i + 1].second;
        if (sel >= 48) {
            ++routings;
            EXPECT_EQ(f, kData[static_cast<std::size_t>(sel - 48)] - 1) << "input " << sel - 48;
        } else if (f >= 31 && f <= 46) {
            ++dataFuncs;
        } else if (f >= 3 && f <= 30) {
            ++addrFuncs;
        }
    }
    EXPECT_EQ(dataFuncs, 8);
    EXPECT_EQ(routings, 8);
    EXPECT_EQ(addrFuncs, 15) << "address positions without a pin write nothing";
    EXPECT_EQ(writes.back(), (std::pair<int, int>{114, 43})) << "the ready pin";
}

TEST_F(ParallelEngineRegisters, PositionsWithoutASocketPinAreRefusedBeforeAnyWrite) {
    struct Case {
        const char* what;
        void (*change)();
        bool loads;
    };
    const Case cases[] = {
        {"a data pin beyond the socket", [] { ParPinMap.Data[3] = 49; }, false},
        {"a control position holding 0", [] { ParPinMap.C(kCtrlWe) = 0; }, false},
        {"255 in an address and a data position: no pin",
         [] {
             ParPinMap.Addr[14] = kParNoPin;
             ParPinMap.Data[7] = kParNoPin;
         },
         true},
    };
    for (const Case& c : cases) {
        FillScheme();
        c.change();
        writes.clear();
        EXPECT_EQ(LoadParPinMap(), c.loads ? 1 : -1) << c.what;
        if (!c.loads) {
            EXPECT_TRUE(writes.empty()) << c.what;
            continue;
        }
        for (std::size_t i = 0; i + 1 < writes.size(); i += 2) {
            EXPECT_NE(writes[i + 1].second, kParFuncAddr0 + 14) << c.what;
            EXPECT_NE(writes[i + 1].second, kParFuncData0 + 7) << c.what;
            EXPECT_NE(writes[i].second, 48 + 7) << "no input routed from a missing pin";
        }
    }
}

TEST_F(ParallelEngineRegisters, BusWritesPutTheAddressThenTheDataLowByteLast) {
    WrAddr16Data16(0x12345678, 0xBEEF);
    EXPECT_EQ(writes, (Writes{{8, 0x78}, {9, 0x56}, {2, 0xBE}, {1, 0xEF}}));
    writes.clear();
    WrAddr32Data8(0x12345678, 0xAA);
    EXPECT_EQ(writes, (Writes{{8, 0x78}, {9, 0x56}, {10, 0x34}, {7, 0x12}, {1, 0xAA}}));
}

TEST(ParPinMap, AdapterMapsAndRefusals) {
    ASSERT_EQ(SetAdtPinMap(239), 1);
    EXPECT_EQ(ParPinMap.Addr[0], 25);
    EXPECT_EQ(ParPinMap.Addr[15], 1);
    EXPECT_EQ(ParPinMap.Addr[23], 15);
    EXPECT_EQ(ParPinMap.Data[15], 45);
    EXPECT_EQ(ParPinMap.C(kCtrlCe), 26);
    EXPECT_EQ(ParPinMap.C(kCtrlByte), 47);
    EXPECT_EQ(ParPinMap.C(kCtrlRyBy), kParNoCtrl);
    EXPECT_EQ(ParPinMap.Addr[24], kParNoLine);

    struct Case {
        int adapter;
        int a0, a17, a24, we, wp;
    };
    for (const Case& c : {Case{72, 25, 4, 0, 43, 48}, Case{125, 25, 4, 46, 43, 255}, Case{266, 25, 43, 1, 4, 255}}) {
        ASSERT_EQ(SetAdtPinMap(c.adapter), 1) << c.adapter;
        EXPECT_EQ(ParPinMap.Addr[0], c.a0) << c.adapter;
        EXPECT_EQ(ParPinMap.Addr[17], c.a17) << c.adapter;
        EXPECT_EQ(ParPinMap.Addr[24], c.a24) << c.adapter;
        EXPECT_EQ(ParPinMap.C(kCtrlWe), c.we) << c.adapter;
        EXPECT_EQ(ParPinMap.C(kCtrlWp), c.wp) << c.adapter;
        EXPECT_TRUE(ParPinMapValid(ParPinMap));
    }

    // A refused adapter leaves nothing of the map before it.
    for (int adapter : {0, 81, 999}) {
        ASSERT_EQ(SetAdtPinMap(250), 1);
        EXPECT_EQ(SetAdtPinMap(adapter), -1) << adapter;
        EXPECT_EQ(ParPinMap.Addr[0], kParNoLine) << adapter;
        EXPECT_EQ(ParPinMap.C(kCtrlCe), kParNoCtrl) << adapter;
    }
}

}  // namespace
}  // namespace fennick::test
