// The check-box fuse dialogs of the AT90S and ATtiny1x parts: which boxes
// each part group shows, the bit values in the AT90S captions, the security
// index from the chip's lock bits, what OK stores and that Cancel stores
// nothing.
#include "options/forms/avr_fuse_checks.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class AvrFuseChecks : public ::testing::Test {
protected:
    void SetUp() override {
        svAt90sFuse.Set(0);
        svAt90sLock117.Set(0);
        svAt90sLock125.Set(0);
        svTiny1xFuse.Set(0);
        svTiny1xSecurity.Set(0);
        svTiny1xLockRead.Set(0xFF);
        svTiny1xCalInFlash.Set(0);
        svTiny1xCalAddress.Set(0);
    }
    static QList<QCheckBox*> Boxes(QWidget& w) { return w.findChildren<QCheckBox*>(); }
    static QCheckBox* Box(QWidget& w, const QString& name) {
        for (QCheckBox* b : Boxes(w))
            if (b->text().contains(name)) return b;
        return nullptr;
    }
    static int Radio(QWidget& w) {
        for (QButtonGroup* g : w.findChildren<QButtonGroup*>()) return g->checkedId();
        return -2;
    }
    static void Choose(QWidget& w, int item) {
        for (QButtonGroup* g : w.findChildren<QButtonGroup*>()) g->button(item)->setChecked(true);
    }
    test::RecordingFrontend ui;
};

// The boxes of each algorithm and part group, each caption showing the
// bit's value; a fuse field of 0021h checks SPIEN and CKSEL0 of the
// AT90S2333 kind.
TEST_F(AvrFuseChecks, TheAt90sGroupsShowTheirBitsInTheCaptions) {
    struct Case {
        int algo, sub;
        QStringList captions;
    };
    const Case cases[] = {
        {125, 0, {"[1 B5] &SPIEN", "[0 B4] &BODLEVEL", "[0 B3] B&ODEN", "[0 B2] CKSEL&2", "[0 B1] CKSEL&1", "[1 B0] CKSEL&0"}},
        {125, 1, {"[0 B4] &INTCAP", "[0 B3] CKSEL&3", "[0 B2] CKSEL&2", "[0 B1] CKSEL&1", "[1 B0] CKSEL&0"}},
        {117, 0, {"[1 B5] &SPEN", "[1 B0] &FSTR"}},
        {119, 1, {"[1 B5] &SPIEN", "[1 B0] &RCEN"}},
        {125, 2, {}},
    };
    svAt90sFuse.Set(0x0021);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algo * 10 + c.sub);
        CurDev.Algo = static_cast<decltype(CurDev.Algo)>(c.algo);
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        OptionForm form(DescribeOptAt90Sxx());
        QStringList got;
        for (QCheckBox* b : Boxes(form)) got << b->text();
        EXPECT_EQ(got, c.captions);
    }
    // Ticking a box puts 1 into its caption at once.
    CurDev.Algo = 125;
    SubAlgo = 0;
    OptionForm form(DescribeOptAt90Sxx());
    QCheckBox* oden = Box(form, "B&ODEN");
    ASSERT_NE(oden, nullptr);
    oden->setChecked(true);
    EXPECT_EQ(oden->text(), "[1 B3] B&ODEN");
}

// OK writes each shown box's bit and the security index into the fields of
// the algorithm (125's own security field); other bits stay; Cancel stores
// nothing.
TEST_F(AvrFuseChecks, At90sOkStoresBitsAndSecurityCancelNothing) {
    CurDev.Algo = 119;
    SubAlgo = 1;
    svAt90sFuse.Set(0xFF00);
    {
        OptionForm form(DescribeOptAt90Sxx());
        Box(form, "RCEN")->setChecked(true);
        Choose(form, 2);
        form.CancelButton()->click();
    }
    EXPECT_EQ(svAt90sFuse.Get(), 0xFF00);
    EXPECT_EQ(svAt90sLock117.Get(), 0);
    {
        OptionForm form(DescribeOptAt90Sxx());
        Box(form, "RCEN")->setChecked(true);
        Choose(form, 2);
        form.OkButton()->click();
    }
    EXPECT_EQ(svAt90sFuse.Get(), 0xFF01);
    EXPECT_EQ(svAt90sLock117.Get(), 2);
    EXPECT_EQ(svAt90sLock125.Get(), 0);

    CurDev.Algo = 125;
    SubAlgo = 0;
    OptionForm form(DescribeOptAt90Sxx());
    Choose(form, 1);
    form.OkButton()->click();
    EXPECT_EQ(svAt90sLock125.Get(), 1);
    EXPECT_EQ(svAt90sLock117.Get(), 2);
}

// The ATtiny1x dialog: the groups' boxes are ticked for programmed (0)
// bits, the ATtiny12 kind opens on the chip's lock bits, and the ATtiny15
// group leaves bits 04h and 08h alone.
TEST_F(AvrFuseChecks, TheAttiny1xDialogFollowsTheChip) {
    CurDev.Algo = 154;
    const int counts[] = {5, 8, 6, 2};
    for (int sub = 0; sub < 4; ++sub) {
        SubAlgo = static_cast<std::uint8_t>(sub);
        OptionForm form(DescribeOptTiny1x());
        EXPECT_EQ(Boxes(form).size(), counts[sub] + 1) << sub;  // and the calibration box
    }
    SubAlgo = 1;
    svTiny1xSecurity.Set(0);
    svTiny1xLockRead.Set(4);  // lock bit 1 programmed
    svTiny1xFuse.Set(0xFE);
    {
        OptionForm form(DescribeOptTiny1x());
        EXPECT_EQ(Radio(form), 1);
        EXPECT_TRUE(Box(form, "CKSEL&0")->isChecked());
        EXPECT_FALSE(Box(form, "CKSEL&1")->isChecked());
    }
    svTiny1xLockRead.Set(2);  // only bit 1: the stored index stays
    svTiny1xSecurity.Set(2);
    {
        OptionForm form(DescribeOptTiny1x());
        EXPECT_EQ(Radio(form), 2);
    }
    SubAlgo = 2;
    svTiny1xFuse.Set(0x00);
    OptionForm form(DescribeOptTiny1x());
    for (QCheckBox* b : Boxes(form))
        if (!b->text().contains("Calibration")) b->setChecked(false);
    form.OkButton()->click();
    EXPECT_EQ(svTiny1xFuse.Get(), 0xF3);
}

// The calibration box enables the address edit; OK stores both, the
// address as hexadecimal; Cancel stores nothing.
TEST_F(AvrFuseChecks, TheCalibrationOptionAndItsAddress) {
    CurDev.Algo = 154;
    SubAlgo = 0;
    {
        OptionForm form(DescribeOptTiny1x());
        auto* edit = form.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->isEnabled());
        Box(form, "Calibration")->setChecked(true);
        EXPECT_TRUE(edit->isEnabled());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "3fg");  // only hexadecimal digits are taken
        Choose(form, 1);
        form.CancelButton()->click();
    }
    EXPECT_EQ(svTiny1xCalInFlash.Get(), 0);
    EXPECT_EQ(svTiny1xCalAddress.Get(), 0);
    OptionForm form(DescribeOptTiny1x());
    Box(form, "Calibration")->setChecked(true);
    auto* edit = form.findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, "3fg");
    EXPECT_EQ(edit->text(), "3F");
    Choose(form, 1);
    form.OkButton()->click();
    EXPECT_EQ(svTiny1xCalInFlash.Get(), 1);
    EXPECT_EQ(svTiny1xCalAddress.Get(), 0x3F);
    EXPECT_EQ(svTiny1xSecurity.Get(), 1);
}

// Each part group's fuse boxes sit in the group box of its own name; the
// ATtiny1x dialog's address edit carries its name too.
TEST_F(AvrFuseChecks, GroupsAndEditCarryTheirNames) {
    struct Case {
        int algo, sub;
        const char* group;
        const char* dialog;
    };
    const Case cases[] = {
        {125, 0, "GroupBox90S2333", "TOptAt90Sxx1"}, {125, 1, "GroupBoxTiny28", "TOptAt90Sxx1"},
        {117, 0, "GroupBox90S1200", "TOptAt90Sxx1"}, {119, 1, "GroupBox90S1200", "TOptAt90Sxx1"},
        {154, 0, "GroupBoxTiny10", "TOptTiny1x_"},   {154, 1, "GroupBoxTiny12", "TOptTiny1x_"},
        {154, 2, "GroupBoxTiny15", "TOptTiny1x_"},   {154, 3, "GroupBoxTiny22", "TOptTiny1x_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algo * 10 + c.sub);
        CurDev.Algo = static_cast<decltype(CurDev.Algo)>(c.algo);
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        OptionForm form(c.algo == 154 ? DescribeOptTiny1x() : DescribeOptAt90Sxx());
        EXPECT_EQ(form.objectName(), c.dialog);
        auto* group = form.findChild<QGroupBox*>(c.group);
        ASSERT_NE(group, nullptr);
        for (QCheckBox* b : Boxes(form))
            if (!b->text().contains("Calibration")) EXPECT_TRUE(group->isAncestorOf(b)) << b->text().toStdString();
        if (c.algo == 154) EXPECT_NE(form.findChild<QLineEdit*>("EditBufferAddr"), nullptr);
    }
}

// The Option command of the ATtiny1x record opens its dialog, whose address
// edit takes hexadecimal digits only; Cancel stores nothing.
TEST_F(AvrFuseChecks, TheOptionCommandOpensTheAttiny1xDialog) {
    ResetOptionDialogs();
    RegisterAvrFuseCheckOptions();
    CurDev.Algo = 154;
    SubAlgo = 1;
    ASSERT_EQ(OptionShowName(154), "ShowOptTiny1x");
    QString typed;
    QTimer::singleShot(0, [&typed] {
        auto* d = qobject_cast<OptionForm*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), "TOptTiny1x_");
        Box(*d, "Calibration")->setChecked(true);
        auto* edit = d->findChild<QLineEdit*>("EditBufferAddr");
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "1g2z");
        typed = edit->text();
        if (const char* dir = std::getenv("FENNICK_SHOTS")) d->grab().save(QString("%1/attiny12-option.png").arg(dir));
        d->CancelButton()->click();
    });
    EXPECT_EQ(ShowDevOption(154), 1);
    EXPECT_EQ(typed, "12");
    EXPECT_EQ(svTiny1xCalInFlash.Get(), 0);
    EXPECT_EQ(svTiny1xCalAddress.Get(), 0);
    ResetOptionDialogs();
}

// Every caption fits in English, Korean and Japanese; with FENNICK_SHOTS set
// each dialog is saved there for a look.
TEST_F(AvrFuseChecks, CaptionsFitInEachLanguage) {
    struct Shot {
        const char* name;
        int algo, sub;
        OptionFormDesc (*describe)();
    };
    const Shot shots[] = {{"at90s2333", 125, 0, DescribeOptAt90Sxx},
                          {"at90s2343", 119, 1, DescribeOptAt90Sxx},
                          {"attiny12", 154, 1, DescribeOptTiny1x}};
    for (int lang : {1, 2, 3}) {
        SetLangId(lang);
        for (const Shot& s : shots) {
            SCOPED_TRACE(std::string(s.name) + " language " + std::to_string(lang));
            CurDev.Algo = static_cast<decltype(CurDev.Algo)>(s.algo);
            SubAlgo = static_cast<std::uint8_t>(s.sub);
            OptionForm form(s.describe());
            form.show();
            form.adjustSize();
            QApplication::processEvents();
            for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&'))) << b->text().toStdString();
            for (QGroupBox* g : form.findChildren<QGroupBox*>())
                EXPECT_GE(g->width(), g->fontMetrics().horizontalAdvance(g->title().remove('&')));
            if (const char* dir = std::getenv("FENNICK_SHOTS"))
                form.grab().save(QString("%1/%2-lang%3.png").arg(dir).arg(s.name).arg(lang));
        }
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
