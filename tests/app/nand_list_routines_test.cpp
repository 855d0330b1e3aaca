// The "&Display bad block list" buttons of the NAND option forms run outside
// an operation. They list the chip's bad blocks at the device's own supply,
// also before any operation has set the levels up (after start-up there are
// none, and every block of an unpowered chip reads blank).
#include <gtest/gtest.h>

#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/presets.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

class NandListRoutines : public FamilyBench {};

TEST_F(NandListRoutines, ListTheChipsBadBlocksOutsideAnOperation) {
    RegisterNandOptions();
    struct Case {
        const char* device;
        const char* routine;
        const char* line;  // of factory-bad block 2
    };
    for (const Case& c : {Case{"NAND256W3A2B", "ShowBadBlocksNand_411", "Bad block found! Block No.:   2 Address:8000"},
                          Case{"K9F1208U0C", "ShowBadBlocksNand_367", "Address:00008000 Block No:2"}}) {
        SCOPED_TRACE(c.device);
        const DeviceEntry* dev = FindDeviceOn(c.device, 0);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
        NandValues.ReadMode[0] = 0;
        svNandReadMode367.Set(0);
        OpState.VCCV = 0;  // as after start-up
        ASSERT_EQ(OptActions().routines.at(c.routine)(), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas(c.line)) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
    }
}

}  // namespace
}  // namespace fennick::test
