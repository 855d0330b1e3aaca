// The "Data Protection Mode" dialog: its choice reaches the programming
// loops through DataProtectMode, and its lockout buttons refuse, named, on
// programmers that have no such routine here.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QRadioButton>

#include "core/program_state.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

TEST(ProtectOptions, TheProtectChoiceIsStoredOnOk) {
    ResetProgramState();
    EXPECT_EQ(DataProtectMode, 1) << "Enable at start-up";
    OptionForm form(DescribeProtectOptions());
    form.LoadFields();
    auto* group = form.FieldWidgetAt(0)->findChild<QButtonGroup*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->checkedId(), 1);
    EXPECT_EQ(group->button(0)->text().toStdString(), "Disable");
    group->button(0)->setChecked(true);
    ASSERT_TRUE(form.StoreFields());
    EXPECT_EQ(DataProtectMode, 0);
    ResetProgramState();
}

TEST(ProtectOptions, LockoutButtonsAreNotAvailableOnTheUsbModels) {
    RecordingFrontend ui;
    ResetProgramState();
    ResetOptActions();
    RegisterProtectOptions();
    HwModel = 4;
    for (const char* name : {"RdBootLockout", "ActBootLockoutLower", "ActBootLockoutUpper", "ActBootLockoutUnlock"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(OptActions().routines.count(name));
        EXPECT_EQ(OptActions().routines[name](), 0);
    }
    EXPECT_TRUE(ui.LogHas("not available")) << ui.LogText();
    ResetOptActions();
    ResetProgramState();
}

}  // namespace
}  // namespace fennick::test
