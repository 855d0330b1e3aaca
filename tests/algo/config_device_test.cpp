// Configuration devices with the identification text, old and new die, by
// the pins and the engine registers they drive on a vector that acts at once.
#include "algo/serial/classic/config_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "engine/wire_bench.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class ConfigDeviceTrace : public BufferBench {
protected:
    void SetUp() override {
        BufferBench::SetUp();
        ResetHwFunc();
        LptDirect = 1;
        HwFunc.WrReg = [this](int reg, int v) {
            writes.emplace_back(reg, v);
            if (reg == 2 && v == 1) ++dclk;
        };
        HwFunc.RdReg = [this](int reg) { return RdReg(reg); };
        HwFunc.RdPin = [this](int) { return dataPin(); };
        HwFunc.VccOnOff = [this](int on, int) {
            vccOn = on != 0;
            if (on) ++vccUps;
        };
        HwFunc.SetLevel = [this](int channel, int level) {
            if (channel == 4) levels.push_back(level);
        };
        HwFunc.SetPin = [this](int pin, int level) {
            if (pin == 26 && level == 1) eRaised = true;
        };
        HwFunc.DownLogic = [this](int n) {
            logic = n;
            return 1;
        };
        CurDev.PinStyle = 1;  // DIP8
        CurDev.Size = 0x100;
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
    }
    void TearDown() override {
        ResetHwFunc();
        LptDirect = 0;
        SubAlgo = 0;
        CurDev = CurDevRecord{};
        BufferBench::TearDown();
    }
    // The new die's engine: identification bytes, every array byte 0xFF,
    // the status bits from the test.
    int RdReg(int reg) {
        if (reg == 7) return id[static_cast<std::size_t>(idAt++ % 10)];
        if (reg == 6) return 0xFF;
        if (reg == 5) return status;
        return 0;
    }
    std::function<int()> dataPin = [] { return 1; };
    std::vector<std::pair<int, int>> writes;
    std::vector<int> levels;
    std::string id = "ALTERA9\x01\x02\x03";
    int idAt = 0, status = 0x01, dclk = 0, vccUps = 0, logic = -1;
    bool vccOn = false, eRaised = false;
};

// A data pin that reads 0 until E is raised still is the new die; an old
// die keeps it low.
TEST_F(ConfigDeviceTrace, DieIsTheLastSample) {
    dataPin = [this] { return eRaised ? 1 : 0; };
    EXPECT_EQ(CheckDie(), 1);
    EXPECT_EQ(logic, 65);
    EXPECT_FALSE(vccOn);
    eRaised = false;
    dataPin = [] { return 0; };
    logic = -1;
    EXPECT_EQ(CheckDie(), 0);
    EXPECT_EQ(logic, -1);
}

TEST_F(ConfigDeviceTrace, NewDieBlankCheckRunsAtLowSupplyAndWantsAnErasedLastByte) {
    SubAlgo = 1;
    status = 0x01;  // every option bit reads 1
    EXPECT_EQ(RdCfgDev_33(0), 1);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), 29);
    status = 0x00;  // the option bits read 0
    idAt = 0;
    EXPECT_EQ(RdCfgDev_33(0), -1);
    EXPECT_FALSE(vccOn);
}

TEST_F(ConfigDeviceTrace, IdentificationIsCheckedUnlessSubAlgoIsZero) {
    id = "NOTANID...";
    SubAlgo = 1;
    EXPECT_EQ(RdCfgDev_33(2), -1);
    EXPECT_EQ(idAt, 10);
    SubAlgo = 0;
    idAt = 0;
    EXPECT_EQ(RdCfgDev_33(2), 1);
    EXPECT_EQ(idAt, 0);
}

TEST_F(ConfigDeviceTrace, ReadStoresTheOptionBitsOfTheLastByte) {
    SubAlgo = 1;
    status = 0x00;  // the four option bits read 0
    SetBufByte(0xFF, 0x3C);
    EXPECT_EQ(RdCfgDev_33(2), 1);
    EXPECT_EQ(GetBufByte(0xFF), 0xF0);
}

TEST_F(ConfigDeviceTrace, BlockThatNeverGetsReadyOrAnEngineThatStaysBusyFailsUnpowered) {
    SubAlgo = 1;
    status = 0x00;
    for (int a = 0; a < 0x100; ++a) SetBufByte(static_cast<std::uint32_t>(a), 0x12);
    EXPECT_EQ(PgmCfgDev_33(), -1);
    EXPECT_FALSE(vccOn);
    status = 0x02;
    idAt = 0;
    EXPECT_EQ(RdCfgDev_33(2), -1);
    EXPECT_FALSE(vccOn);
}

TEST_F(ConfigDeviceTrace, OldDieWithoutItsIdentificationTouchesNoByteAndUnknownPackagesGetNoSupply) {
    dataPin = [] { return 0; };  // an old die that answers nothing
    EXPECT_EQ(RdCfgDev_32(2), -1);
    EXPECT_FALSE(vccOn);
    CurDev.PinStyle = 12;  // DIP28
    const int before = vccUps;
    EXPECT_EQ(RdCfgDev_32(2), -1);
    EXPECT_EQ(PgmCfgDev_32(), -1);
    EXPECT_EQ(vccUps, before);
}

// The old die on a simulated programmer: found by the die check, addressed
// from its first byte, programmed with pulses.
class ConfigDeviceOldDie : public FamilyBench {};

TEST_F(ConfigDeviceOldDie, ProgramsAndReadsARangeInsideThePart) {
    const DeviceEntry* dev = FindDevice("EPC1");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    ui.traceVisible = true;
    ChipStart = BufStart = 0x123;
    ChipEnd = BufEnd = 0x1F0;
    for (std::uint32_t a = 0x123; a <= 0x1F0; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(Chip()[0x122], 0xFF);
    EXPECT_EQ(Chip()[0x123], static_cast<std::uint8_t>(0x123 * 3));
    EXPECT_EQ(Chip()[0x1F0], static_cast<std::uint8_t>(0x1F0 * 3));
    EXPECT_EQ(Chip()[0x1F1], 0xFF);
    for (std::uint32_t a = 0x123; a <= 0x1F0; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x123), static_cast<std::uint8_t>(0x123 * 3));
    EXPECT_EQ(GetBufByte(0x1F0), static_cast<std::uint8_t>(0x1F0 * 3));
    bool old = false;
    for (const auto& l : ui.trace) old = old || l.find("CheckDie() OLD DIE 0") != std::string::npos;
    EXPECT_TRUE(old);
}

}  // namespace
}  // namespace fennick::test
