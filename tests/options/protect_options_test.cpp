// The "Data Protection Mode" dialog: its choice reaches the programming
// loops through DataProtectMode, and its lockout buttons refuse, named, on
// programmers that have no such routine here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

#include "catalogue/current_device.h"
#include "core/messages.h"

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

TEST(ProtectOptions, LockoutButtonsAreNotAvailableWhereTheProgrammerHasNoForm) {
    RecordingFrontend ui;
    ResetProgramState();
    ResetOptActions();
    RegisterProtectOptions();
    HwModel = 2;
    for (const char* name : {"RdBootLockout", "ActBootLockoutLower", "ActBootLockoutUpper", "ActBootLockoutUnlock"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(OptActions().routines.count(name));
        EXPECT_EQ(OptActions().routines[name](), 0);
    }
    EXPECT_TRUE(ui.LogHas("not available")) << ui.LogText();
    ResetOptActions();
    ResetProgramState();
}

// The dialog, its choice and its buttons are found under their names.
TEST(ProtectOptions, WidgetsCarryTheirNames) {
    ResetProgramState();
    SubAlgo1 = 1;
    OptionForm form(DescribeProtectOptions());
    EXPECT_EQ(form.objectName(), "TOptProtect");
    EXPECT_EQ(form.FieldWidgetAt(0)->objectName(), "RadioGroup1");
    EXPECT_EQ(form.OkButton()->objectName(), "BitBtnOk");
    const char* buttons[] = {"ButtonRead", "ButtonActivateLower", "ButtonActivateUpper", "ButtonUnlock"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form.ActionButton(i)->objectName(), buttons[i]);
    SubAlgo1 = 0;
    ResetProgramState();
}

// The lockout buttons come with the parts that have boot blocks (SubAlgo1
// not 0), without "Unlock Boot Block" for those that cannot be unlocked
// (2); Cancel keeps the protection mode as it was. The dialog is pictured
// in each language when FENNICK_SHOTS names a folder.
TEST(ProtectOptions, ButtonsFollowTheBootBlocksAndCancelKeepsTheMode) {
    ResetProgramState();
    struct Case {
        int subAlgo1;
        std::size_t buttons;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{2, 3}}) {
        SCOPED_TRACE(c.subAlgo1);
        SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
        const OptionFormDesc d = DescribeProtectOptions();
        ASSERT_EQ(d.actions.size(), c.buttons);
        if (c.buttons) {
            EXPECT_EQ(d.actions.front().caption, "Read Boot Block Status");
        }
        if (c.buttons == 4) {
            EXPECT_EQ(d.actions.back().caption, "Unlock Boot Block");
        }
    }
    SubAlgo1 = 1;
    for (int lang : {1, 2, 3}) {
        SCOPED_TRACE(lang);
        SetLangId(lang);
        OptionForm form(DescribeProtectOptions());
        form.LoadFields();
        form.show();
        QApplication::processEvents();
        for (int i = 0; i < 4; ++i) {
            QPushButton* b = form.ActionButton(i);
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            form.grab().save(QString(dir) + "/data_protection_mode_" + QString::number(lang) + ".png");
        auto* group = form.FieldWidgetAt(0)->findChild<QButtonGroup*>();
        group->button(0)->setChecked(true);
        form.CancelButton()->click();
        EXPECT_EQ(DataProtectMode, 1) << "Cancel stores nothing";
    }
    SetLangId(1);
    SubAlgo1 = 0;
    ResetProgramState();
}

}  // namespace
}  // namespace fennick::test
