// The ST62 and ST7 option dialogs against the settings record: what each box
// and list stands for, the ST7 lists' forced choices, Cancel, the layouts the
// dialogs lack, and their text in each language (FENNICK_SHOTS=<folder> keeps
// the pictures).
#include "options/forms/st6_st7_option_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "engine/dev_names.h"
#include "options/forms/option_form.h"

namespace fennick {
namespace {

class St6St7Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        SubAlgo = SubAlgo1 = 0;
    }
    void TearDown() override {
        SubAlgo = SubAlgo1 = 0;
        SvRecord.Clear();
    }
};

TEST_F(St6St7Dialogs, St62BoxesAreTheBitsOfTheLayoutsWord) {
    SubAlgo1 = 2;
    svST62xxOption[2].Set(0x0014);
    svST62xxOption[0].Set(0x1234);
    St62OptionDialog d;
    for (int v = 0; v < 5; ++v) EXPECT_EQ(d.Group(v)->isVisibleTo(&d), v == 2) << v;
    std::vector<QString> ticked;
    for (auto* b : d.Group(2)->findChildren<QCheckBox*>())
        if (b->isChecked()) ticked.push_back(b->text());
    EXPECT_EQ(ticked, (std::vector<QString>{"NMI PULL", "PROTECT"}));
    EXPECT_FALSE(d.WordLabel()->isVisibleTo(&d)) << "the word shows only in the engineering mode";
    // Bits without a box (7 and above) stay as they were.
    svST62xxOption[2].Set(0x8014);
    d.Box(2)->setChecked(false);
    d.Box(0)->setChecked(true);
    d.Box(6)->setChecked(true);
    d.OkButton()->click();
    EXPECT_EQ(svST62xxOption[2].Get(), 0x8051);
    EXPECT_EQ(svST62xxOption[0].Get(), 0x1234);
    EXPECT_EQ(d.WordLabel()->text(), "8051");

    svWindowFlags.Set(std::uint32_t{kEngMarker} << 8);
    St62OptionDialog again;
    EXPECT_TRUE(again.WordLabel()->isVisibleTo(&again));
    EXPECT_EQ(again.WordLabel()->text(), "8051");
    again.Box(4)->setChecked(false);
    again.CancelButton()->click();
    EXPECT_EQ(svST62xxOption[2].Get(), 0x8051);
}

TEST_F(St6St7Dialogs, St62LayoutWithoutBoxesStoresNothing) {
    SubAlgo1 = 99;
    for (std::uint32_t i = 0; i < 5; ++i) svST62xxOption[i].Set(static_cast<std::uint16_t>(0x1111 * i));
    St62OptionDialog d;
    for (int v = 0; v < 5; ++v) EXPECT_FALSE(d.Group(v)->isVisibleTo(&d));
    d.OkButton()->click();
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(svST62xxOption[i].Get(), 0x1111 * i);
}

TEST_F(St6St7Dialogs, St7ListsBuildBothBytes) {
    svSt7Option0.Set(0x00);
    svSt7Option1.Set(0x08);  // range "1xx"
    St7OptionDialog d;
    EXPECT_EQ(d.windowTitle(), QString::fromStdString(MsgText(202)));
    EXPECT_EQ(d.Combo(St7OptionDialog::OscRange)->currentText(), "1xx");
    EXPECT_EQ(d.Group(1)->title(), "OPTION BYTE 1 (08h)");
    // Any change sets RES. to 1; "01" for the oscillator type becomes "10".
    d.Combo(St7OptionDialog::OscType)->setCurrentIndex(1);
    EXPECT_EQ(d.Combo(St7OptionDialog::OscType)->currentText(), "10");
    EXPECT_EQ(d.Combo(St7OptionDialog::Res)->currentIndex(), 1);
    d.Combo(St7OptionDialog::Res)->setCurrentIndex(0);
    EXPECT_EQ(d.Combo(St7OptionDialog::Res)->currentIndex(), 1);
    d.Combo(St7OptionDialog::Sec)->setCurrentIndex(2);
    d.Combo(St7OptionDialog::Halt)->setCurrentIndex(1);
    EXPECT_EQ(d.Byte(0), 0x88);
    EXPECT_EQ(d.Byte(1), 0x6E);
    EXPECT_EQ(d.Group(0)->title(), "OPTION BYTE 0 (88h)");
    EXPECT_EQ(svSt7Option0.Get(), 0x00) << "nothing is stored before OK";
    d.OkButton()->click();
    EXPECT_EQ(svSt7Option0.Get(), 0x88);
    EXPECT_EQ(svSt7Option1.Get(), 0x6E);

    St7OptionDialog defaults;
    defaults.LoadDefaultButton()->click();
    EXPECT_EQ(defaults.Group(0)->title(), "OPTION BYTE 0 (FCh)");
    EXPECT_EQ(defaults.Group(1)->title(), "OPTION BYTE 1 (EFh)");
    EXPECT_EQ(defaults.Combo(St7OptionDialog::Sec)->currentText(), "11");
    EXPECT_EQ(defaults.Combo(St7OptionDialog::OscRange)->currentText(), "1xx");
    defaults.CancelButton()->click();
    EXPECT_EQ(svSt7Option0.Get(), 0x88);
    EXPECT_EQ(svSt7Option1.Get(), 0x6E);
}

TEST_F(St6St7Dialogs, St7OtherSubAlgoKeepsItsListsAndStoresNothing) {
    SubAlgo = 1;
    svSt7Option0.Set(0x5A);
    svSt7Option1.Set(0xA5);
    St7OptionDialog d;
    for (int l = 0; l < St7OptionDialog::kLists; ++l)
        EXPECT_EQ(d.Combo(static_cast<St7OptionDialog::List>(l))->currentIndex(), 0) << l;
    d.Combo(St7OptionDialog::Halt)->setCurrentIndex(1);
    EXPECT_EQ(d.Combo(St7OptionDialog::Res)->currentIndex(), 0);
    d.LoadDefaultButton()->click();
    d.OkButton()->click();
    EXPECT_EQ(svSt7Option0.Get(), 0x5A);
    EXPECT_EQ(svSt7Option1.Get(), 0xA5);
}

TEST_F(St6St7Dialogs, DialogsFitInEachLanguage) {
    for (const auto& [lang, tag] : {std::pair{1, "en"}, std::pair{2, "ko"}, std::pair{3, "ja"}}) {
        SetLangId(lang);
        auto check = [&](QDialog& d, const char* name) {
            d.show();
            d.adjustSize();
            QApplication::processEvents();
            EXPECT_GE(d.width(), d.sizeHint().width()) << name;
            for (QWidget* w : d.findChildren<QWidget*>()) {
                if (!w->isVisibleTo(&d)) continue;
                EXPECT_GE(w->width(), w->sizeHint().width()) << name << " " << w->objectName().toStdString();
            }
            if (const char* shots = std::getenv("FENNICK_SHOTS"))
                d.grab().save(QString("%1/st6st7-%2-%3.png").arg(shots, name, tag));
        };
        for (int layout : {0, 3, 4}) {
            SubAlgo1 = static_cast<std::uint8_t>(layout);
            St62OptionDialog d;
            check(d, layout == 0 ? "st62-0" : layout == 3 ? "st62-3" : "st62-4");
        }
        St7OptionDialog st7;
        check(st7, "st7");
    }
    SetLangId(1);
}

// Each dialog's widgets under their object names, of the kind named.
TEST_F(St6St7Dialogs, WidgetsCarryTheirNames) {
    St62OptionDialog st62;
    for (int v = 0; v < 5; ++v) {
        auto* g = st62.findChild<QGroupBox*>(QString("GroupBox%1").arg(v));
        ASSERT_NE(g, nullptr) << v;
        EXPECT_EQ(g, st62.Group(v));
    }
    EXPECT_EQ(st62.findChild<QLabel*>("Label1"), st62.WordLabel());
    St7OptionDialog st7;
    EXPECT_EQ(st7.findChild<QGroupBox*>("GroupBoxOption0"), st7.Group(0));
    EXPECT_EQ(st7.findChild<QGroupBox*>("GroupBoxOption1"), st7.Group(1));
}

TEST(St6St7Registration, ShowNamesOpenTheDialogs) {
    ResetOptionDialogs();
    RegisterSt6St7OptionDialogs();
    EXPECT_EQ(OptionShowName(180), "ShowOptST62x");
    EXPECT_EQ(OptionShowName(418), "ShowOptST7");
    ResetOptionDialogs();
}

}  // namespace
}  // namespace fennick
