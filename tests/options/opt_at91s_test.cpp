// The AT91SAM7S option dialog: the lock captions of the four sizes, OK
// storing the edits and the shown group's bits only, short hex entries,
// Cancel, the Option command that opens it, and its captions in each
// language.
#include "options/forms/opt_at91s.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class OptAt91s : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetCurrentDevice();
        ResetOptionDialogs();
        RegisterAt91Options();
        CurDev.Algo = 439;
    }
    void TearDown() override {
        ResetOptionDialogs();
        SubAlgo = 0;
    }
    test::RecordingFrontend ui;
};

TEST_F(OptAt91s, LockCaptionsGiveEachRegionItsWordRange) {
    struct Case {
        int sub, box;
        const char* text;
    };
    for (const Case c : {Case{0, 7, "Lock Bit 8 (0x3800h-0x3FFFh)"}, Case{0, 0, "Lock Bit 1 (0x0000h-0x07FFh)"},
                         Case{1, 15, "Lock Bit 16 (0x7800h-0x7FFFh)"}, Case{1, 0, "Lock Bit  1 (0x0000h-0x07FFh)"},
                         Case{2, 7, "Lock Bit 8 (0xE000h-0xFFFFh)"}, Case{2, 0, "Lock Bit 1 (0x0000h-0x1FFFh)"},
                         Case{3, 15, "Lock Bit 16 (0x1E000h-0x1FFFFh)"}, Case{3, 9, "Lock Bit 10 (0x12000h-0x13FFFh)"},
                         Case{3, 0, "Lock Bit  1 (0x0000h-0x1FFFh)"}}) {
        EXPECT_EQ(At91LockCaption(c.sub, c.box), c.text) << c.sub << " " << c.box;
        // What the dialog's box shows, character for character.
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        TFormOptAT91S d;
        const char* sizes[] = {"32", "64", "128", "256"};
        auto* box = d.findChild<QCheckBox*>(QString("CheckBoxAT91S%1_%2").arg(sizes[c.sub]).arg(c.box));
        ASSERT_NE(box, nullptr) << c.sub << " " << c.box;
        EXPECT_EQ(box->text().toStdString(), c.text);
    }
    EXPECT_EQ(At91LockCaption(0, 8), "");
    EXPECT_EQ(At91LockCaption(4, 0), "");
}

// The 8-region parts store bits 0..7 only; a SubAlgo outside the four shows
// no group and OK stores only the two bytes.
TEST_F(OptAt91s, OkStoresTheShownBoxesOnly) {
    svAt91LockBits.Set(0xAB00);
    svAt91Version.Set(0x3C);
    svAt91NvmBits.Set(0x01);
    SubAlgo = 0;
    {
        TFormOptAT91S d;
        EXPECT_EQ(d.LabeledEditGVE->text(), "3C");
        EXPECT_EQ(d.LabeledEditNVM->text(), "01");
        EXPECT_FALSE(d.groups[0]->isHidden());
        EXPECT_TRUE(d.groups[1]->isHidden());
        EXPECT_EQ(d.boxes[7]->text(), "Lock Bit 8 (0x3800h-0x3FFFh)");
        d.boxes[3]->setChecked(true);
        d.LabeledEditNVM->setText("5");  // one digit: 05h
        d.BitBtnOkClick();
    }
    EXPECT_EQ(svAt91LockBits.Get(), 0xAB08);
    EXPECT_EQ(svAt91NvmBits.Get(), 0x05);
    EXPECT_EQ(svAt91Version.Get(), 0x3C);

    SubAlgo = 7;
    TFormOptAT91S d;
    for (QGroupBox* g : d.groups) EXPECT_TRUE(g->isHidden());
    d.LabeledEditGVE->setText("");
    d.BitBtnOkClick();
    EXPECT_EQ(svAt91Version.Get(), 0x00);
    EXPECT_EQ(svAt91LockBits.Get(), 0xAB08);
}

TEST_F(OptAt91s, TheKeyFilterKeepsHexDigitsUpperCased) {
    EXPECT_EQ(TFormOptAT91S::EditKeyPress('a'), 'A');
    EXPECT_EQ(TFormOptAT91S::EditKeyPress('7'), '7');
    EXPECT_EQ(TFormOptAT91S::EditKeyPress(8), 8);
    EXPECT_EQ(TFormOptAT91S::EditKeyPress('g'), 0);
}

// The Option command opens the dialog; Cancel leaves the settings alone and
// OK stores a 16-region part's upper bits.
TEST_F(OptAt91s, TheOptionCommandOpensItAndCancelChangesNothing) {
    EXPECT_EQ(OptionShowName(439), "ShowOptAT91S");
    SubAlgo = 1;
    svAt91LockBits.Set(0x0001);
    QTimer::singleShot(0, [] {
        auto* d = dynamic_cast<TFormOptAT91S*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->boxes[15]->setChecked(true);
        d->LabeledEditNVM->setText("07");
        d->BitBtnCancel->click();
    });
    EXPECT_EQ(ShowDevOption(439), 1);
    EXPECT_EQ(svAt91LockBits.Get(), 0x0001);
    EXPECT_EQ(svAt91NvmBits.Get(), 0);
    QTimer::singleShot(0, [] {
        auto* d = dynamic_cast<TFormOptAT91S*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->boxes[15]->setChecked(true);
        d->BitBtnOk->click();
    });
    EXPECT_EQ(ShowDevOption(439), 1);
    EXPECT_EQ(svAt91LockBits.Get(), 0x8001);
}

// Every caption fits in English, Korean and Japanese; with FENNICK_SHOTS set
// each is saved there for a look.
TEST_F(OptAt91s, CaptionsFitInEachLanguage) {
    for (int sub : {0, 3}) {
        for (int lang : {1, 2, 3}) {
            SCOPED_TRACE(lang);
            SetLangId(lang);
            SubAlgo = static_cast<std::uint8_t>(sub);
            TFormOptAT91S d;
            d.show();
            QApplication::processEvents();
            for (QCheckBox* b : d.findChildren<QCheckBox*>()) {
                if (b->isVisible()) {
                    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
                }
            }
            for (QPushButton* b : d.findChildren<QPushButton*>())
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
            if (const char* dir = std::getenv("FENNICK_SHOTS"))
                d.grab().save(QString("%1/at91s-sub%2-lang%3.png").arg(dir).arg(sub).arg(lang));
        }
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
