#include "algo/parallel/bit_i2c.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

// The helpers' pin work as text: "25=1" a level, "d2" a wait, "r25" a read.
class BitI2c : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHwFunc();
        CurDev = CurDevRecord{};
        HwFunc.SetPin = [this](int pin, int level) { log += std::to_string(pin) + "=" + std::to_string(level) + " "; };
        HwFunc.Delay = [this](std::uint32_t us) { log += "d" + std::to_string(us) + " "; };
        HwFunc.RdPin = [this](int pin) {
            log += "r" + std::to_string(pin) + " ";
            return static_cast<int>((sdaBits >> (7 - reads++)) & 1);
        };
        HwFunc.GetPin = [this](int) { return static_cast<int>((sdaBits >> (7 - gets++)) & 1); };
        HwFunc.VccOnOff = [this](int on, int) { log += "vcc" + std::to_string(on) + " "; };
        HwFunc.GndOnOff = [this](int on) { log += "gnd" + std::to_string(on) + " "; };
        savedDirect = LptDirect;
    }
    void TearDown() override {
        LptDirect = savedDirect;
        CurDev = CurDevRecord{};
        ResetHwFunc();
    }
    std::string log;
    std::uint8_t sdaBits = 0xA5;
    int reads = 0, gets = 0;
    std::uint8_t savedDirect = 0;
};

TEST_F(BitI2c, StartAndStopFrameTheLinkAndLeaveDataFloatingWithTheClockLow) {
    BitI2cStart();
    EXPECT_EQ(log, "25=1 d2 26=1 d2 25=0 d2 26=0 d2 25=2 d2 ");
    log.clear();
    BitI2cStop();
    EXPECT_EQ(log, "25=0 d2 26=1 d2 25=1 d2 26=0 d2 25=2 d2 ");
    log.clear();
    BitI2cPowerOff();
    EXPECT_EQ(log, "vcc0 gnd0 ");
}

TEST_F(BitI2c, AByteGoesOutMostSignificantFirstWithAnUnreadAcknowledgeClock) {
    BitI2cWrByte(0x81);
    const std::string one = "26=1 d2 26=0 d4 ";
    std::string want = "25=1 " + one;
    for (int i = 0; i < 6; ++i) want += "25=0 " + one;
    want += "25=1 " + one + "25=2 " + one;
    EXPECT_EQ(log, want);
}

TEST_F(BitI2c, ReadsEightBitsThenTheAcknowledgeOnBothKindsOfModel) {
    for (int direct : {1, 0}) {
        SCOPED_TRACE(direct ? "direct" : "queued");
        LptDirect = static_cast<std::uint8_t>(direct);
        log.clear();
        reads = gets = 0;
        const std::uint32_t v = BitI2cRdByte(1);
        std::string want;
        for (int i = 0; i < 8; ++i) want += "r25 26=1 d2 26=0 d4 ";
        want += "25=1 26=1 d2 26=0 d4 25=2 d5 ";
        EXPECT_EQ(log, want);
        if (direct) {
            EXPECT_EQ(v, 0xA5u);
        } else {
            EXPECT_EQ(v, 0u) << "the value comes with the read-back";
            EXPECT_EQ(BitI2cRdCb(), 0xA5u);
            EXPECT_EQ(OpState.read_d, 0xA5u);
        }
    }
}

TEST_F(BitI2c, TheFastClockFlagDropsTheHighTimeAndShortensThePostReadWait) {
    CurDev.DevFlags = kBitI2cFastClock;
    LptDirect = 1;
    BitI2cRdByte(0);
    std::string want;
    for (int i = 0; i < 8; ++i) want += "r25 26=1 26=0 d4 ";
    want += "25=0 26=1 26=0 d4 25=2 d4 ";
    EXPECT_EQ(log, want);
}

}  // namespace
}  // namespace fennick::test
