#include "engine/bus/pin_bus.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/engine_fixture.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick::test {
namespace {

// The pin-map engine on a recording vector of a direct model.
class PinBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHwFunc();
        ResetPinBus();
        ResetCurrentDevice();
        LptDirect = 1;
        HwFunc.SetGroup = [this](int g, int first, int last, std::uint64_t v) {
            groups.emplace_back(g, first, last, v);
        };
        HwFunc.VccOnOff = [this](int on, int level) { vcc.emplace_back(on, level); };
        for (int i = 0; i < 16; ++i) map.Addr[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
        for (int i = 0; i < 8; ++i) map.Data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 20);
        map.AddrBits = 16;
        map.DataBits = 8;
        CurDev.Size = 0x10000;
        pg.Vccp = 500;
    }
    void TearDown() override {
        LptDirect = 0;
        ResetHwFunc();
    }

    using Write = std::tuple<int, int, int, std::uint64_t>;
    std::vector<Write> groups;
    std::vector<std::pair<int, int>> vcc;
    PinBusMap map;
};

TEST_F(PinBusTest, TheHighAddressPartIsWrittenWhenItChangesAndAlwaysForTheFirstCell) {
    ASSERT_EQ(PinBusPowerOn(map, 1), 1);
    EXPECT_EQ(OpState.AddrMod, 512u);
    EXPECT_EQ(vcc, (std::vector<std::pair<int, int>>{{1, 50}}));
    groups.clear();

    WrPinBusAddr(map, 0x0105);  // a range that starts inside a 256-cell block
    WrPinBusAddr(map, 0x0106);
    WrPinBusAddr(map, 0x0200);
    WrPinBusAddr(map, 0x0200);  // a low byte of 0 rewrites the high part even when unchanged
    EXPECT_EQ(groups, (std::vector<Write>{{0, 8, 15, 0x01},
                                          {0, 0, 7, 0x05},
                                          {0, 0, 7, 0x06},
                                          {0, 8, 15, 0x02},
                                          {0, 0, 7, 0x00},
                                          {0, 8, 15, 0x02},
                                          {0, 0, 7, 0x00}}));
}

TEST_F(PinBusTest, AMapWithAPinOutsideTheSocketSwitchesNothingOn) {
    map.ActiveLow[0] = 60;
    EXPECT_EQ(PinBusPowerOn(map, 2), -1);
    EXPECT_TRUE(vcc.empty());
}

TEST_F(PinBusTest, ASmallDeviceStillHasAProgressStep) {
    CurDev.Size = 64;
    ASSERT_EQ(PinBusPowerOn(map, 2), 1);
    EXPECT_EQ(OpState.AddrMod, 1u);
    EXPECT_EQ(PinGroups[1][7], 27);
    EXPECT_EQ(PinGroups[1][8], 0) << "the data group ends after the last data pin";
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// The per-address loop on a buffer: programming hands each cell its buffer
// value, reading stores what the routine sampled, both from a buffer start
// above 0.
class PinBusLoop : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LptDirect = 1;
        HwFunc.RdVfy8 = BlkRdVfy8;
        ChipStart = 0x10;
        ChipEnd = 0x1F;
        BufStart = 0x40;
        BufEnd = 0x4F;
    }
    void TearDown() override {
        LptDirect = 0;
        EngineTest::TearDown();
    }
};

TEST_F(PinBusLoop, ProgramsAndReadsEachCellOfTheRange) {
    InitOpState();
    for (int i = 0; i < 16; ++i) Buffer8[0x40 + i] = static_cast<std::uint8_t>(0xA0 + i);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
    auto program = [&cells](int, std::uint32_t value) {
        cells.emplace_back(OpState.CurAddr, value);
        return 1;
    };
    ASSERT_EQ(PinBusAddrLoop(ChipStart, ChipEnd, program, 1), 1);
    ASSERT_EQ(cells.size(), 16u);
    EXPECT_EQ(cells.front(), (std::pair<std::uint32_t, std::uint32_t>{0x10, 0xA0}));
    EXPECT_EQ(cells.back(), (std::pair<std::uint32_t, std::uint32_t>{0x1F, 0xAF}));

    InitOpState();
    auto sample = [](int, std::uint32_t) {
        OpState.read_d = OpState.CurAddr ^ 0x5A;
        return 1;
    };
    ASSERT_EQ(PinBusAddrLoop(ChipStart, ChipEnd, sample, kRdStore), 1);
    EXPECT_EQ(Buffer8[0x40], 0x10 ^ 0x5A);
    EXPECT_EQ(Buffer8[0x4F], 0x1F ^ 0x5A);

    InitOpState();
    auto fails = [](int, std::uint32_t) { return OpState.CurAddr == 0x13 ? -1 : 1; };
    EXPECT_EQ(PinBusAddrLoop(ChipStart, ChipEnd, fails, 1), -1);
    EXPECT_EQ(OpState.CurAddr, 0x13u);
}

}  // namespace
}  // namespace fennick::test
