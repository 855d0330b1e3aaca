// The chip-erase poll budget of the JEDEC flash records on the USB models
// (the word flash of record 46 has its own budget test):
// it grows with the part's size in 64 K units, and a part smaller than one
// unit still gets a whole unit (a budget of no polls fails every erase at
// once).
#include <gtest/gtest.h>

#include <string>

#include "catalogue/current_device.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class ErasePollBudget : public FamilyBench {
protected:
    // The polls (data-polling pulses) of one erase of a part that never
    // finishes, with the device's size set to size.
    int PollsOfAnErase(std::uint32_t size) {
        CurDev.Size = size;
        faults->chipNeverReady = true;
        ClearLinkFailure();
        EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        int polls = 0;
        const auto saved = HwFunc.WrReg;
        HwFunc.WrReg = [&](int reg, int value) {
            if (reg == 13 && (value == 0xC1 || value == 0xC2)) ++polls;
            saved(reg, value);
        };
        EXPECT_EQ(CurAlgoOps.Erase(), -1) << ui.LogText();
        HwFunc.WrReg = saved;
        EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
        faults->chipNeverReady = false;
        return polls;
    }
};

TEST_F(ErasePollBudget, APartUnderOneUnitGetsAWholeUnit) {
    struct Case {
        const char* name;
        int model;
    };
    const Case cases[] = {
        {"Am29F010B", 4},          // byte flash
        {"S29GL032A(x8)", 6},      // write-buffer flash
        {"AT49BV6416T", 4},        // sector-command word flash
        {"S71PL129J", 5},          // multi-die: each die gets the budget
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceEntry* dev = FindDeviceOn(c.name, c.model);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, c.model)) << ui.LogText();
        const int one = PollsOfAnErase(0x10000);
        EXPECT_GT(one, 0);
        EXPECT_EQ(PollsOfAnErase(0x8000), one) << "a part under 64 K: one unit";
        EXPECT_EQ(PollsOfAnErase(0x20000), 2 * one);
    }
}

}  // namespace
}  // namespace fennick::test
