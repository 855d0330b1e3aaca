#include <gmock/gmock.h>

#include "buffer/device_buffer.h"
#include "core/progress.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/link_state.h"
#include "hw/sim_bench.h"
#include "hw/usb/usb_transport.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

// A 27C256 in the socket of a simulated Yorvane-III, programmed and read
// through the whole path: the sequencer, a small EPROM algorithm record on
// the pin routines, the command queue and the USB transport.
constexpr int kOffset = 10;  // 28-pin package: pin k is socket pin k + 10
constexpr int S(int pkgPin) { return pkgPin + kOffset; }
constexpr int kAddr[15] = {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 27};
constexpr int kData[8] = {11, 12, 13, 15, 16, 17, 18, 19};
constexpr int kCe = 20, kOe = 22, kVpp = 1, kVcc = 28, kGnd = 14;
constexpr int kBatch = 64;
constexpr int kAlgo = 1;

void Address(std::uint32_t a) {
    for (int i = 0; i < 15; ++i) HwFunc.SetPin(S(kAddr[i]), static_cast<int>((a >> i) & 1));
}

void PowerUp(int vcc) {
    HwFunc.SetLevel(0, vcc);
    HwFunc.SetLevel(4, vcc);
    HwFunc.GndPin(S(kGnd), 1);
    HwFunc.VccPin(S(kVcc), 1);
}

int EpromRead(int type) {
    PowerUp(50);
    for (std::uint32_t first = ChipStart; first <= ChipEnd; first += kBatch) {
        const std::uint32_t last = std::min<std::uint32_t>(first + kBatch - 1, ChipEnd);
        for (std::uint32_t a = first; a <= last; ++a) {
            Address(a);
            for (int d : kData) HwFunc.SetPin(S(d), 2);
            HwFunc.SetPin(S(kOe), 0);
            HwFunc.SetPin(S(kCe), 0);
            for (int d : kData) HwFunc.RdPin(S(d));
            HwFunc.SetPin(S(kCe), 1);
        }
        if (UsbExecute() != 1) return -1;
        for (std::uint32_t a = first; a <= last; ++a) {
            std::uint32_t v = 0;
            for (int i = 0; i < 8; ++i) v |= static_cast<std::uint32_t>(HwFunc.GetPin(S(kData[i]))) << i;
            OpState.CurAddr = a;
            OpState.read_d = v;
            if (BlkRdVfy8(type) == -1) return -1;
            if (int e = CheckEvent(a); e != 1) return e;
        }
    }
    return 1;
}

// Leaves VPP on at the end, as an algorithm may: the engine powers down.
int EpromProgram() {
    PowerUp(62);
    HwFunc.SetPin(S(kCe), 1);
    HwFunc.SetPin(S(kOe), 1);
    HwFunc.SetLevel(1, 127);
    HwFunc.VppPin(S(kVpp), 1);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        OpState.CurAddr = a;
        OpState.pgm_d = Buffer8[OpState.Cur & 0xFFFF];
        OpState.Cur += OpState.BuffInc;
        if (OpState.pgm_d == 0xFF) continue;
        Address(a);
        for (int i = 0; i < 8; ++i) HwFunc.SetPin(S(kData[i]), static_cast<int>((OpState.pgm_d >> i) & 1));
        HwFunc.SetPin(S(kCe), 0);
        HwFunc.DelayUs(100);
        HwFunc.SetPin(S(kCe), 1);
        if (a % kBatch == kBatch - 1 && UsbFlush() != 1) return -1;
        if (int e = CheckEvent(a); e != 1) return e;
    }
    return UsbFlush();
}

class EpromRun : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetSequencer();
        RegisterEngineServices();
        records.resize(kAlgo + 1);
        records[kAlgo].Read = [](int type) { return EpromRead(type); };
        records[kAlgo].Program = [] { return program ? program() : EpromProgram(); };
        AlgoTables tables;
        tables.Usb = records;
        SetAlgoTables(tables);
        CurDev.Algo = kAlgo;
        CurDev.DataWidth = 8;
        CurDev.Size = 0x8000;
        CurDev.OpFlags = kOpBlank | kOpProgram | kOpRead | kOpVerify;
        ChipStart = 0;
        ChipEnd = 0x3FF;  // a slice of the array keeps the run short
        BufStart = 0;
        BufEnd = 0x3FF;
        pg.VccN = pg.VccL = pg.VccH = 50;
        RunSettings();

        prog = &Plug(8);
        port->SetImageFolder(chipDir.path());
        port->SelectDevice("M27C256");
        ASSERT_EQ(Connect(8, kConnectStartup), 1);
        CurDev.DownNo = static_cast<std::uint32_t>(CurLogic);
        for (std::uint32_t i = 0; i <= BufEnd; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    void TearDown() override {
        program = nullptr;
        SetAlgoTables({});  // the tables point into this fixture's records
        FreeBuffers();
        BufHooks() = {};
        SimBench::TearDown();
    }

    int Run(int opCode) {
        int mark = LogLineCount();
        return RunOp(mark, opCode);
    }
    std::uint8_t ChipAt(std::uint32_t a) { return prog->board().Sock().chip->Array()[a]; }

    inline static std::function<int()> program;
    std::vector<AlgoRecord> records;
    TempDir dir, chipDir;
    sim::UsbProgrammer* prog = nullptr;
};

TEST_F(EpromRun, ProgramVerifyAndReadBackThroughTheSimulator) {
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Blank check ok."));
    EXPECT_TRUE(ui.LogHas("Verification ok."));
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (std::uint32_t a : {0u, 0x155u, 0x3FFu}) EXPECT_EQ(ChipAt(a), static_cast<std::uint8_t>(a * 13 + 1));
    EXPECT_EQ(ChipAt(0x400), 0xFF) << "nothing past ChipEnd is touched";

    for (std::uint32_t i = 0; i <= BufEnd; ++i) Buffer8[i] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x155], static_cast<std::uint8_t>(0x155 * 13 + 1));
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
}

TEST_F(EpromRun, AStuckBitIsReportedWithItsAddress) {
    prog->faults().stuckBitAddr = 0x123;
    prog->faults().stuckBitMask = 0x80;
    Buffer8[0x123] = 0x5A;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Blank check ok.")) << "a bit stuck at 1 reads blank";
    EXPECT_TRUE(ui.LogHas("Verification error."));
    EXPECT_TRUE(ui.LogHas("  Chip addr:0000123h  data:DAh")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Buffer addr:0000123h  data:5Ah"));
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(EpromRun, ALostTransferFailsTheStepSwitchesOffAndTheNextRunWorks) {
    program = [this] {
        prog->faults().failTransferAt = prog->Transfers() + 3;
        return EpromProgram();
    };
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Program ok."));
    EXPECT_FALSE(ui.LogHas("Programming...")) << "the failure text takes the progress line's place";
    EXPECT_FALSE(prog->board().AnySupplyOn()) << "the power-down goes out after the failure";
    program = nullptr;
    prog->faults() = sim::Faults{};
    EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(EpromRun, APulledCableFailsTheStepAndTheBufferStays) {
    const std::vector<std::uint8_t> before(Buffer8, Buffer8 + 0x400);
    program = [this] {
        prog->faults().pullCableAt = prog->Transfers() + 5;
        return EpromProgram();
    };
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error."));
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer8, Buffer8 + 0x400), before);
    program = nullptr;
    prog->Replug();
    ResetUsbTransport();
    EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(EpromRun, DemoModeRefuses) {
    DemoMode = 1;
    const int before = prog->Transfers();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("You are in Demo Mode!"));
    EXPECT_EQ(prog->Transfers(), before);
}

}  // namespace
}  // namespace fennick::test
