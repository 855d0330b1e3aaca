#include "engine/bus/octal_spi.h"

#include <array>
#include <map>
#include <vector>

#include "engine/bus/bus_engine_regs.h"
#include "engine/loops.h"
#include "engine/operations.h"
#include "engine/wide_bus_bench.h"
#include "sim/chips/octal_nor.h"
#include "sim/wide_bus_chip.h"

namespace fennick::test {
namespace {

constexpr int kLogic = 531;
constexpr int kReadId = 20;
constexpr int kResetPinSelect = 19 - 1;

class OctalTest : public WideBusBench {
protected:
    void Open(const std::string& device, int vcc = 18, std::uint32_t bytes = 0x800000) {
        Start(device, kLogic, vcc, bytes);
        spiob = CSpiOb{};
        spiob.AddrSize = 4;
        spiob.SrCmd = 0x05FA;
        pg.Page = 256;
    }
    std::uint8_t ChipByte(std::uint32_t a) { return Chip().Array()[a]; }
    // Reset pulses given since the last call.
    int ResetPulses() {
        int n = 0;
        for (std::size_t i = 0; i + 1 < writes.size(); ++i)
            if (writes[i] == std::pair{busreg::kPinSelect, kResetPinSelect} &&
                writes[i + 1] == std::pair{busreg::kPinFunc, busreg::kFnLow})
                ++n;
        writes.clear();
        return n;
    }
};

struct PowerUpCase {
    int mode;
    const char* log;
    int resets;
};

TEST_F(OctalTest, FindsThePowerUpInterfaceAndLeavesTheChipInSpi) {
    Open("MX25UW6345G");
    RecordWrites();
    for (const auto& c : {PowerUpCase{sim::kFrameSpi, "-Default power-up mode is \"SPI\".", 0},
                          PowerUpCase{sim::kFrameOctalStr, "-Default power-up mode is \"Octa I/O STR\".", 1},
                          PowerUpCase{sim::kFrameOctalDtr, "-Default power-up mode is \"Octa I/O DTR\".", 2}}) {
        SCOPED_TRACE(c.log);
        ASSERT_TRUE(sim::SetOctalPowerUpMode(Chip(), c.mode));
        ASSERT_TRUE(spiob.Init(kReadId));
        ObPowerScope power;
        ResetPulses();
        ASSERT_EQ(spiob.IdentifyInterface(kReadId), 1);
        EXPECT_TRUE(ui.LogHas(c.log)) << ui.LogText();
        EXPECT_EQ(ResetPulses(), c.resets);
        EXPECT_EQ(ChipMode(), sim::kFrameSpi);
        EXPECT_EQ(spiob.Opi, 0);
        EXPECT_EQ(spiob.Dtr, 0);
        ASSERT_EQ(spiob.ReadId(), 1);
        EXPECT_EQ(IdRd, 0xC2);
        EXPECT_EQ(IdRd2, 0x8437);
    }
    EXPECT_THAT(TraceErrors(), ::testing::IsEmpty());
}

// The pin functions of both package layouts, as the adapters wire them, and
// the second supply, which 16-pin packages also take on socket pin 27.
TEST_F(OctalTest, PinLayoutsByPackage) {
    struct Layout {
        int pinStyle;
        std::array<int, 8> dq;
        std::map<int, int> others;  // socket pin -> function code
        std::vector<int> secondSupply;
    };
    const Layout layouts[] = {
        {853, {31, 24, 25, 17, 30, 21, 28, 20}, {{32, 11}, {23, 13}, {19, 1}, {29, 2}, {27, 0}, {26, 0}}, {18, 27}},
        {kPackageWithSidePins,
         {31, 24, 25, 17, 30, 29, 28, 27},
         {{32, 11}, {23, 13}, {19, 1}, {21, 2}, {5, 2}, {22, 2}, {18, 0}, {45, 0}, {26, 0}, {44, 0}},
         {18}},
    };
    Open("MX25UW6345G");
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.pinStyle);
        CurDev.PinStyle = l.pinStyle;
        writes.clear();
        RecordWrites();
        spiob.SetPinMap();
        const PinMap got = RecordedPinMap();
        std::map<int, int> want = l.others, wantInputs;
        for (int k = 0; k < 8; ++k) {
            want[l.dq[static_cast<std::size_t>(k)]] = busreg::kFnDq0 + k;
            wantInputs[k] = l.dq[static_cast<std::size_t>(k)];
        }
        EXPECT_EQ(got.functions, want);
        EXPECT_EQ(got.inputs, wantInputs) << "DQk feeds data input k";

        std::vector<int> vpp;
        HwFunc.VppPin = [&vpp](int pin, int on) {
            if (on) vpp.push_back(pin);
        };
        spiob.DoubleVccOnOff(1, 18);
        EXPECT_EQ(vpp, l.secondSupply);
    }
}

TEST_F(OctalTest, NoInterfaceAnswersOnAnEmptySocket) {
    Open("MX25UW6345G");
    prog->faults().emptySocket = true;
    ASSERT_TRUE(spiob.Init(kReadId));
    ObPowerScope power;
    EXPECT_EQ(spiob.IdentifyInterface(kReadId), -1);
    EXPECT_TRUE(ui.LogHas("-ERROR! Can not identify power-up interface."));
    EXPECT_EQ(spiob.Opi, 0);
}

struct ArrayCase {
    const char* device;
    int vcc;
    int octal;  // -1 SPI, else the dtr argument of EnterOpi
    bool swap;
    std::uint16_t rdCmd, pgmCmd;
    std::uint8_t dummy;
};

TEST_F(OctalTest, ProgramsAndReadsPagesInEveryInterface) {
    const ArrayCase cases[] = {
        {"MX25UW6345G", 18, -1, false, 0x13, 0x12, 0},
        {"MX25UW6345G", 18, 0, false, 0xEC13, 0x12ED, 20},
        {"MX25UW6345G", 18, 1, false, 0xEE11, 0x12ED, 41},
        {"MX25LM51245G", 33, 1, true, 0xEE11, 0x12ED, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " interface " + std::to_string(c.octal));
        TearDown();
        SetUp();
        Open(c.device, c.vcc);
        for (int i = 0; i < 512; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 5 + 3);
        ASSERT_TRUE(spiob.Init(kCmdProgram));
        ObPowerScope power;
        ASSERT_EQ(spiob.IdentifyInterface(kCmdProgram), 1);
        if (c.octal >= 0) {
            ASSERT_EQ(spiob.EnterOpi(c.octal), 1);
        }
        spiob.Swap = c.swap;
        spiob.RdCmd = c.rdCmd;
        spiob.PgmCmd = c.pgmCmd;
        spiob.RdDummy = c.dummy;
        spiob.SetPollTime(10000);
        ChipStart = 0x10000;
        ChipEnd = 0x101FF;
        OpState.Cur = 0;
        OpType = kCmdProgram;
        ASSERT_EQ(PgmLoopChunk([] { return spiob.PgmPage(); }), 1) << ui.LogText();
        UsbFlush();
        EXPECT_EQ(ChipByte(0x10000), 3);
        EXPECT_EQ(ChipByte(0x101FF), static_cast<std::uint8_t>(0x1FF * 5 + 3));
        OpState.Cur = 0;
        EXPECT_EQ(RdLoopChunk8([] { return spiob.RdPage(); }, kRdVerify), 1) << ui.LogText();
        if (c.octal >= 0) {
            ASSERT_EQ(spiob.ExitOpi(), 1);
        }
        EXPECT_EQ(ChipMode(), sim::kFrameSpi);
        EXPECT_THAT(TraceErrors(), ::testing::IsEmpty());
    }
}

TEST_F(OctalTest, ErasesBySectorAndWholeChip) {
    Open("MX25UW6345G");
    Chip().Array()[0x1234] = 0;
    Chip().Array()[0x70000] = 0;
    ASSERT_TRUE(spiob.Init(kCmdErase));
    ObPowerScope power;
    ASSERT_EQ(spiob.IdentifyInterface(kCmdErase), 1);
    ASSERT_EQ(spiob.EraseCmdAddr(0x21, 0x1000, 1000, 0), 1);
    EXPECT_EQ(ChipByte(0x1234), 0xFF);
    EXPECT_EQ(ChipByte(0x70000), 0);
    ASSERT_EQ(spiob.EraseCmdAddr(0xC7, CSpiOb::kNoAddress, 200000, 1), 1);
    EXPECT_EQ(ChipByte(0x70000), 0xFF);
}

TEST_F(OctalTest, ChipNeverReady) {
    Open("MX25UW6345G");
    ASSERT_TRUE(spiob.Init(kCmdProgram));
    ObPowerScope power;
    ASSERT_EQ(spiob.IdentifyInterface(kCmdProgram), 1);
    prog->faults().chipNeverReady = true;
    EXPECT_EQ(spiob.EraseCmdAddr(0x21, 0, 100, 0), -1);
    spiob.PgmCmd = 0x12;
    spiob.SetPollTime(1000);
    Buffer8[0] = 0;
    ChipStart = 0;
    ChipEnd = 0xFF;
    OpState.Cur = 0;
    OpType = kCmdProgram;
    CurDev.PollMode = 7;
    EXPECT_EQ(PgmLoopChunk([] { return spiob.PgmPage(); }), -1) << "the last page's polling failure is seen";
}

}  // namespace
}  // namespace fennick::test
