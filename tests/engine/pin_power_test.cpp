// The pin-driver power-up on a recording vector: the order in which ground
// comes on and the supply levels go low, which the families choose.
#include "engine/pin_power.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class PinPowerOrder : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHwFunc();
        ResetCurrentDevice();
        pg.Vccp = 500;
        HwFunc.SetPull = [this](int, int) { calls.push_back("pull"); };
        HwFunc.SetLevels = [this](int, int, int, int) { calls.push_back("levels"); };
        HwFunc.GndOnOff = [this](int on) { calls.push_back(on ? "ground" : "ground off"); };
        HwFunc.VccOnOff = [this](int on, int) { calls.push_back(on ? "vcc" : "vcc off"); };
    }
    void TearDown() override { ResetHwFunc(); }
    std::vector<std::string> calls;
};

TEST_F(PinPowerOrder, LevelsAndGroundComeInTheOrderTheFamilyChooses) {
    const struct {
        bool groundFirst, levels;
        std::vector<std::string> order;
    } cases[] = {
        {false, true, {"pull", "levels", "ground", "vcc"}},
        {true, true, {"pull", "ground", "levels", "vcc"}},
        {true, false, {"pull", "ground", "vcc"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        PinPowerUp up;
        up.groundFirst = c.groundFirst;
        up.levels = c.levels;
        ASSERT_EQ(PinPowerOn(up, 1), 1);
        EXPECT_EQ(calls, c.order) << c.groundFirst << c.levels;
    }
}

}  // namespace
}  // namespace fennick::test
