// Device rows marked unconfirmed run on the simulated programmer only: a
// programmer that is real hardware is refused before anything is sent to it.
#include <gtest/gtest.h>

#include "catalogue/device_list.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class UnconfirmedRows : public FamilyBench {};

TEST_F(UnconfirmedRows, RunOnTheSimulatorOnly) {
    const DeviceEntry* unconfirmed = FindDevice("MX25L8005");
    ASSERT_NE(unconfirmed, nullptr);
    ASSERT_TRUE(IsUnconfirmedDevice(*unconfirmed));
    ASSERT_TRUE(Use(*unconfirmed, 8));
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();

    // The same programmer taken for real hardware.
    UsePort(true);
    const int before = Transfers();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_EQ(Transfers(), before) << "something was sent to the programmer";
    EXPECT_TRUE(ui.LogHas("MX25L8005 is an unconfirmed device row")) << ui.LogText();

    // A row with checked values is not held back by it.
    const DeviceEntry* confirmed = FindDevice("W25Q64FV");
    ASSERT_NE(confirmed, nullptr);
    ASSERT_FALSE(IsUnconfirmedDevice(*confirmed));
    ASSERT_TRUE(Use(*confirmed, 8));
    UsePort(true);
    ui.log.clear();
    Run(kCmdBlankCheck);
    EXPECT_FALSE(ui.LogHas("is an unconfirmed device row")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
