// The buttons of the AT17 option form on a parallel-port programmer: the
// form's actions reach the two-wire engine's polarity read and fuse write.
#include "options/forms/config_prom_routines.h"

#include <gtest/gtest.h>

#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "options/forms/config_prom_dialogs.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

class ConfigPromRoutines : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptActions();
        RegisterConfigPromOptions();
        RegisterConfigPromRoutines();
    }
    void TearDown() override {
        ResetOptActions();
        FamilyBench::TearDown();
    }
    static int Button(const char* action) { return OptActions().routines[action](); }
};

TEST_F(ConfigPromRoutines, ReadAndProgramOptionFusesOnTheParallelPortModel) {
    for (const char* name : {"AT17LV010", "AT17LV002"}) {
        SCOPED_TRACE(name);
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);  // as device selection does
        svAt17ResetPolarity.Set(1);
        EXPECT_EQ(Button("At17RdOptionFuses"), 1);
        EXPECT_EQ(svAt17ResetPolarity.Get(), 0);
        svAt17ResetPolarity.Set(1);
        EXPECT_EQ(Button("At17PgmOptionFuses"), 1) << ui.LogText();
        svAt17ResetPolarity.Set(0);
        EXPECT_EQ(Button("At17RdOptionFuses"), 1);
        EXPECT_EQ(svAt17ResetPolarity.Get(), 1);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

}  // namespace
}  // namespace fennick::test
