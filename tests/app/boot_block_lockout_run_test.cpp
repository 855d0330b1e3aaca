// The "Data Protection Mode" dialog's lockout buttons on a USB model without
// the bus engine, with the program's own wiring: a part with boot blocks
// gets the four buttons, Cancel stores nothing, a lockout button locks the
// chip's boot block and the state read after it shows so.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QPushButton>

#include "app/wired_sim_bench.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

constexpr int kModel = 4, kPinLogic = 47;

class BootBlockLockoutRun : public WiredSimBench {
protected:
    void SetUp() override {
        WiredSimBench::SetUp();
        CurDevName = CurDevEntry.Name = "W29C020";
        CurDevEntry.DownNo = 13;  // the 32-pin map
        CurDev.Algo = CurDevEntry.Algo = 502;
        CurDev.DataWidth = 8;
        CurDev.Size = 0x40000;
        CurDev.PinStyle = 13;
        CurDev.PollMode = 7;
        CurDev.DevFlags = 0x40;
        SubAlgo = 0;
        SubAlgo1 = 1;
        pg.Vccp = 500;
        pg.Page = 128;
        pg.MfgId = 0xDA;
        pg.DevId = 0x45;
        pg.VccN = pg.VccL = pg.VccH = 50;
        DataProtectMode = 1;
        Seat(kModel, kPinLogic, 3000 + kPinLogic, "pin-level test logic", true);
    }
    void TearDown() override {
        SubAlgo1 = 0;
        DataProtectMode = 1;
        WiredSimBench::TearDown();
    }
};

TEST_F(BootBlockLockoutRun, TheButtonsLockTheChipAndShowItsState) {
    OptionForm form(DescribeProtectOptions());
    ASSERT_EQ(form.findChildren<QPushButton*>().size(), 6u) << "four lockout buttons, OK and Cancel";
    form.LoadFields();
    form.FieldWidgetAt(0)->findChild<QButtonGroup*>()->button(0)->setChecked(true);
    form.CancelButton()->click();
    EXPECT_EQ(DataProtectMode, 1) << "Cancel stores nothing";

    ASSERT_EQ(RunOptRoutine("RdBootLockout"), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Deactivated.")) << ui.LogText();
    ui.log.clear();
    ASSERT_EQ(RunOptRoutine("ActBootLockoutLower"), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Activated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (const auto& e : prog->trace().Errors()) ADD_FAILURE() << e;
}

}  // namespace
}  // namespace fennick::test
