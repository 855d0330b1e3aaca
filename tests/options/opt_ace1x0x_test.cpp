#include "options/forms/opt_ace1x0x.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <cstdlib>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class OptAce1x0x : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCurrentDevice();
        CurDev.Algo = 338;
        SetBufPage(0);
    }
    void TearDown() override {
        SubAlgo = 0;
        SetLangId(1);
    }
    static QCheckBox* Box(OptionForm& f, int bit) { return qobject_cast<QCheckBox*>(f.FieldWidgetAt(bit)); }
    test::RecordingFrontend ui;
};

// 81h ticks bits 0 and 7 only, and OK without a change writes 81h back; a
// box ticked and OK sets its bit alone.
TEST_F(OptAce1x0x, BoxesFollowTheByteAndOkWritesItBack) {
    SetBufByte(0xBB, 0x81);
    {
        OptionForm f(DescribeOptAce1x0x());
        for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(Box(f, bit)->isChecked(), bit == 0 || bit == 7) << bit;
        EXPECT_EQ(Box(f, 0)->text(), "[IR1.0] RDIS");
        EXPECT_EQ(Box(f, 3)->text(), "LBDEN[IR1.3]");
        EXPECT_EQ(f.OkButton()->text(), "Ok");
        EXPECT_EQ(f.objectName(), "TFormACE1x0x");
        EXPECT_EQ(f.findChild<QCheckBox*>("CheckBoxCMODE0"), Box(f, 7));
        EXPECT_EQ(f.CancelButton()->text(), "Cancel");
        f.OkButton()->click();
    }
    EXPECT_EQ(GetBufByte(0xBB), 0x81);
    SubAlgo = 1;
    OptionForm f(DescribeOptAce1x0x());
    EXPECT_EQ(Box(f, 3)->text(), "BLSEL[IR1.3]");
    Box(f, 3)->setChecked(true);
    f.OkButton()->click();
    EXPECT_EQ(GetBufByte(0xBB), 0x89);
}

TEST_F(OptAce1x0x, CancelLeavesTheByte) {
    SetBufByte(0xBB, 0x10);
    OptionForm f(DescribeOptAce1x0x());
    Box(f, 1)->setChecked(true);
    Box(f, 4)->setChecked(false);
    f.CancelButton()->click();
    EXPECT_EQ(GetBufByte(0xBB), 0x10);
}

// Every caption fits in English, Korean and Japanese; with FENNICK_SHOTS set
// the dialog is saved there for a look.
TEST_F(OptAce1x0x, CaptionsFitInEachLanguage) {
    SetBufByte(0xBB, 0x81);
    for (int lang : {1, 2, 3}) {
        SetLangId(lang);
        OptionForm form(DescribeOptAce1x0x());
        form.show();
        form.adjustSize();
        QApplication::processEvents();
        for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&'))) << b->text().toStdString();
        for (QGroupBox* g : form.findChildren<QGroupBox*>())
            EXPECT_GE(g->width(), g->fontMetrics().horizontalAdvance(g->title().remove('&')));
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            form.grab().save(QString("%1/ace1x0x-lang%2.png").arg(dir).arg(lang));
    }
}

}  // namespace
}  // namespace fennick
