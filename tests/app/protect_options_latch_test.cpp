// The "Data Protection Mode" dialog on the parallel-port models with a
// page-write flash in the socket: the lockout buttons reach the chip (a
// locked block then refuses its pages), the Protect choice stored with OK
// decides what programming leaves the chip in, and Cancel stores nothing.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>

#include <QApplication>
#include <cstdlib>

#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

class ProtectOptionsLatch : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptActions();
        RegisterProtectOptions();
        DataProtectMode = 1;
    }
    void TearDown() override {
        ResetOptActions();
        DataProtectMode = 1;
        FamilyBench::TearDown();
    }
    void Use(const std::string& name, int model = 0) {
        const DeviceEntry* found = FindDeviceOn(name, model);
        ASSERT_NE(found, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*found, model)) << ui.LogText();
    }
    static std::string Captions(const OptionForm& form, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += form.ActionButton(i)->text().toStdString() + ";";
        return out;
    }
};

// The dialog with the lockout buttons in each language's font; a picture of
// each when FENNICK_SHOTS names a folder. The longest caption fits its button.
TEST_F(ProtectOptionsLatch, TheDialogFitsItsTextsInEachLanguage) {
    Use("W29C020");
    for (int lang : {1, 2, 3}) {
        SCOPED_TRACE(lang);
        SetLangId(lang);
        OptionForm form(DescribeProtectOptions());
        form.LoadFields();
        form.show();
        QApplication::processEvents();
        for (int i = 0; i < 4; ++i) {
            QPushButton* b = form.ActionButton(i);
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
        }
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            form.grab().save(QString(dir) + "/protect-options-" + QString::number(lang) + ".png");
    }
    SetLangId(1);
}

// The buttons: none for a part without lockout (SubAlgo1 0), all four for
// one with it.
TEST_F(ProtectOptionsLatch, TheLockoutButtonsFollowTheDevice) {
    Use("AT28C256");
    EXPECT_TRUE(DescribeProtectOptions().actions.empty());
    Use("W29C020");
    EXPECT_EQ(DescribeProtectOptions().actions.size(), 4u);
    SubAlgo1 = 2;
    EXPECT_EQ(DescribeProtectOptions().actions.size(), 3u) << "no unlock form";
}

// "Activate Upper(Last) Boot Block Lockout" locks the chip's top block and
// shows the state; pages there are then refused.
TEST_F(ProtectOptionsLatch, TheUpperLockoutButtonReachesTheChip) {
    Use("W29C020");
    {
        OptionForm form(DescribeProtectOptions());
        form.show();
        ASSERT_EQ(Captions(form, 2),
                  "Read Boot Block Status;Activate Lower(First) Boot Block Lockout;");
        QTest::mouseClick(form.ActionButton(2), Qt::LeftButton);
        EXPECT_FALSE(board->AnySupplyOn());
        QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
    }
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Activated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Deactivated.")) << ui.LogText();
    svBlankBeforePgm.Set(0);
    ChipStart = 0x3FF00;
    ChipEnd = 0x3FFFF;
    BufEnd = 0xFF;
    for (std::uint32_t a = 0; a < 0x100; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[0x3FF00], 0xFF);
}

// Disable with OK: programming ends with the protection off, so a page
// written without the protection cycles takes. Disable with Cancel: the
// choice stays Enable and such a page is ignored.
TEST_F(ProtectOptionsLatch, OkStoresTheChoiceAndCancelChangesNothing) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Use("AT28C256");
        DataProtectMode = 1;
        {
            OptionForm form(DescribeProtectOptions());
            form.LoadFields();
            form.show();
            auto* group = form.FieldWidgetAt(0)->findChild<QButtonGroup*>();
            ASSERT_NE(group, nullptr);
            group->button(0)->setChecked(true);
            QTest::mouseClick(ok ? form.OkButton() : form.CancelButton(), Qt::LeftButton);
        }
        EXPECT_EQ(DataProtectMode, ok ? 0 : 1);
        svBlankBeforePgm.Set(0);
        ChipEnd = BufEnd = 0x3F;
        for (std::uint32_t a = 0; a < 0x40; ++a) SetBufByte(a, 0x42);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        CurDev.DevFlags &= ~0x40u;  // the same part written without the protection cycles
        for (std::uint32_t a = 0; a < 0x40; ++a) SetBufByte(a, 0x17);
        EXPECT_EQ(Run(kCmdProgram), ok ? 1 : -1) << ui.LogText();
        EXPECT_EQ(Chip()[0], ok ? 0x17 : 0x42);
    }
}

}  // namespace
}  // namespace fennick::test
