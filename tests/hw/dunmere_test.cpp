#include <gmock/gmock.h>

#include "sim_bench.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

class DunmereTest : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        prog = &PlugParallel(1);
        CurDev.DownNo = 4;
        LptPortIdx = 1;
        LptBase = 0x378;
    }
    sim::LptProgrammer* prog = nullptr;
};

TEST_F(DunmereTest, ConnectsLoadsItsLogicAndRests) {
    ASSERT_EQ(Connect(1, kConnectStartup), 1) << ui.LogText();
    EXPECT_EQ(LptDirect, 1);
    EXPECT_EQ(PinOfs, -4);
    EXPECT_EQ(CurLogic, 4);
    EXPECT_EQ(prog->LogicNumber(), 4);
    EXPECT_TRUE(IdentityRecordValid(IdBuf));
    // At rest: every supply switch open, both DACs at 1.0 V.
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_EQ(prog->board().SupplyMillivolts(1), 1000);
    EXPECT_EQ(prog->board().SupplyMillivolts(4), 1000);
    EXPECT_THAT(prog->trace().Errors(), IsEmpty());
}

TEST_F(DunmereTest, SwitchesReachTheirPins) {
    ASSERT_EQ(Connect(1, kConnectCheck), 1);
    const auto& b = prog->board();
    HwFunc.VppPin(33, 1);
    EXPECT_EQ(prog->Register(28), 0x80);
    EXPECT_TRUE(b.Pin(33).vpp);
    HwFunc.VccPin(29, 1);
    EXPECT_EQ(prog->Register(31), 0x0A);
    EXPECT_TRUE(b.Pin(29).vcc);
    HwFunc.GndPin(16, 1);
    EXPECT_TRUE(b.Pin(16).gnd);
    HwFunc.GndPin(16, 0);
    EXPECT_EQ(prog->Register(29), 0x00);
    EXPECT_FALSE(b.Pin(16).gnd);
    HwFunc.VccPin(1, 1);  // in no list: nothing happens
    EXPECT_FALSE(b.Pin(1).vcc);
    EXPECT_THAT(prog->trace().Errors(), IsEmpty());
}

TEST_F(DunmereTest, LevelsComeFromTheCalibrationBytes) {
    ASSERT_EQ(Connect(1, kConnectCheck), 1);
    HwFunc.SetLevel(1, 5);  // below 1.0 V counts as 1.0 V
    EXPECT_EQ(prog->board().SupplyMillivolts(1), 1000);
    HwFunc.SetLevel(4, 123);  // calibration byte 64 plus 3
    EXPECT_EQ(prog->Register(20), IdBuf[64] + 3);
    EXPECT_EQ(prog->board().SupplyMillivolts(4), 12300);
    HwFunc.SetLevel(1, 260);
    EXPECT_TRUE(ui.LogHas("26.0 V is beyond"));
    EXPECT_EQ(prog->board().SupplyMillivolts(1), 1000) << "left where it was";
    HwFunc.SetLevel(1, 259);  // calibration byte 250 plus 9 passes eight bits
    EXPECT_TRUE(ui.LogHas("25.9 V is beyond"));
    EXPECT_EQ(prog->board().SupplyMillivolts(1), 1000) << "not wrapped to 0.3 V";
}

TEST_F(DunmereTest, ClockFamiliesLoadTheClockLogic) {
    CurDev.Algo = 121;
    ASSERT_EQ(Connect(1, kConnectStartup), 1) << ui.LogText();
    EXPECT_EQ(prog->LogicNumber(), 70);
    EXPECT_EQ(CurLogic, 47);
    items.erase(2070);
    EXPECT_EQ(HwFunc.DownLogic(4), -1);
    EXPECT_TRUE(ui.LogHas("Not Ready!"));
}

TEST_F(DunmereTest, StandInLogicIsRefusedOnARealPort) {
    InstallPortIo(std::make_unique<EmptyParallelPort>());
    struct RealPort : EmptyParallelPort {
        bool IsReal() const override { return true; }
    };
    InstallPortIo(std::make_unique<RealPort>());
    HwModel = 1;
    LptDirect = 1;
    BindHwFunc();
    EXPECT_EQ(HwFunc.DownLogic(4), -1);
    EXPECT_TRUE(ui.LogHas("Item 2004 (logic configuration)"));
}

TEST_F(DunmereTest, IdentityWritesBack) {
    ASSERT_EQ(Connect(1, kConnectCheck), 1);
    IdBuf[30] = 0x55;
    HwFunc.WrIdent(15, 15);
    EXPECT_EQ(prog->Eeprom()[15] & 0xFF, 0x55);
    EXPECT_THAT(prog->trace().Errors(), IsEmpty());
}

}  // namespace
}  // namespace fennick::test
