// The GMS87C1202 option dialog without a programmer: it shows the module's
// values, stores the controls when they are left, and its captions fit in
// each language (saved for a look with FENNICK_SHOTS set).
#include "options/forms/opt_gms87c1202.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "algo/mcu/gms87c1202.h"
#include "core/messages.h"

namespace fennick {
namespace {

class OptGms87c1202 : public ::testing::Test {
protected:
    void SetUp() override {
        GmsCfgBytes.fill(0);
        GmsOscSel = GmsCodeProtect = 0;
        SetGmsCustomerIdText("");
    }
    void TearDown() override { SetLangId(1); }
};

// Byte 10 of 05h shows External RC and Lock; the ID ends at its zero byte;
// a longer text is cut to ten characters when the edit is left.
TEST_F(OptGms87c1202, LoadAndChange) {
    const char id[] = "AB";
    std::copy(id, id + 2, GmsCfgBytes.begin());
    GmsOscSel = 1;
    GmsCodeProtect = 1;
    TOptGms87C1202 d;
    EXPECT_EQ(d.ComboBoxOscillator->currentText(), "External RC Oscillator");
    EXPECT_EQ(d.ComboBoxCodeProtect->currentText(), "Lock Code Read Out");
    EXPECT_EQ(d.EditCustmerId->text(), "AB");
    d.ComboBoxOscillator->setCurrentIndex(0);
    d.EditCustmerId->setText("0123456789");
    d.Change();
    EXPECT_EQ(GmsOscSel, 0u);
    EXPECT_EQ(GmsCodeProtect, 1u);
    EXPECT_EQ(GmsCustomerIdText(), "0123456789");
    EXPECT_EQ(d.EditCustmerId->maxLength(), 10);
    // One byte a character: ten characters fit, and the text reads back.
    d.EditCustmerId->setText(QString::fromUtf8("M\u00fcller-\u00e9t\u00e9"));
    d.Change();
    EXPECT_EQ(GmsCustomerIdText(), "M\xfcller-\xe9t\xe9");
    std::copy_n(GmsCustomerId.begin(), 10, GmsCfgBytes.begin());
    TOptGms87C1202 again;
    EXPECT_EQ(again.EditCustmerId->text(), QString::fromUtf8("M\u00fcller-\u00e9t\u00e9"));
}

TEST_F(OptGms87c1202, CaptionsFitInEachLanguage) {
    for (int lang : {1, 2, 3}) {
        SCOPED_TRACE(lang);
        SetLangId(lang);
        TOptGms87C1202 d;
        d.show();
        QApplication::processEvents();
        for (QPushButton* b : d.findChildren<QPushButton*>())
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QChar('&'))));
        for (QComboBox* c : d.findChildren<QComboBox*>())
            EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance("External RC Oscillator"));
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            d.grab().save(QString("%1/gms87c1202-lang%2.png").arg(dir).arg(lang));
    }
}

}  // namespace
}  // namespace fennick
