#include "options/forms/option_form.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/option_widgets.h"
#include "options/panels/masked_digit_edit.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class OptionForms : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        ResetOptionDialogs();
        RegisterBuiltInOptionDialogs();
    }
    test::RecordingFrontend ui;
};

QRadioButton* Radio(QWidget* group, int i) {
    return qobject_cast<QRadioButton*>(group->findChild<QButtonGroup*>()->button(i));
}

TEST_F(OptionForms, CatchAllDialogShowsTheGroupsOfItsAlgorithm) {
    CurDev.Algo = 149;
    svLockBits149.Set(2);
    OptionForm form(DescribeOptAll());
    form.show();
    QWidget* security = form.FieldWidgetAt(0);
    ASSERT_NE(security, nullptr);
    EXPECT_TRUE(Radio(security, 2)->isChecked());
    EXPECT_EQ(form.FieldWidgetAt(2), nullptr);  // algorithm 334's group
    EXPECT_EQ(form.FieldWidgetAt(3), nullptr);  // algorithm 509's lists
    QTest::mouseClick(Radio(security, 3), Qt::LeftButton, {}, QPoint(4, 4));
    auto* eam = qobject_cast<QCheckBox*>(form.FieldWidgetAt(1));
    QTest::mouseClick(eam, Qt::LeftButton, {}, QPoint(4, eam->height() / 2));
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(svLockBits149.Get(), 3);
    EXPECT_EQ(svP87C51Mx2Eam.Get(), 1);
    EXPECT_EQ(svLockBits334.Get(), 0);
}

TEST_F(OptionForms, CancelStoresNothing) {
    CurDev.Algo = 509;
    svUpd78F92xxChipEraProt.Set(1);
    OptionForm form(DescribeOptAll());
    form.show();
    auto* chip = qobject_cast<QComboBox*>(form.FieldWidgetAt(4));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->currentIndex(), 1);
    chip->setFocus();
    QTest::keyClick(chip, Qt::Key_Up);
    QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(svUpd78F92xxChipEraProt.Get(), 1);
}

TEST_F(OptionForms, OtherAlgorithmsGetAnEmptyDialog) {
    CurDev.Algo = 12;
    OptionForm form(DescribeOptAll());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(form.FieldWidgetAt(i), nullptr);
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(svLockBits149.Get(), 0);
}

// A described dialog over the other stores: bits of an option-area byte, a
// program-run value and a settings word, with Read and Program buttons.
struct Fixture {
    int runValue = 5;
    int reads = 0, programs = 0;
};

OptionFormDesc FuseDialog(Fixture& fx) {
    OptionFormDesc d;
    d.caption = "Fuses";
    FieldDesc osc;
    osc.label = "Oscillator";
    osc.store = Store::OptionArea(3);
    osc.mask = 0x30;
    osc.items = {"External", "Internal 8 MHz", "Internal 128 kHz"};
    osc.values = {0, 2, 3};
    d.fields.push_back(osc);
    FieldDesc wdt;
    wdt.label = "Watchdog always on";
    wdt.store = Store::OptionArea(3);
    wdt.mask = 0x01;
    wdt.widget = FieldWidget::Check;
    wdt.inverted = true;  // a programmed fuse reads 0
    d.fields.push_back(wdt);
    FieldDesc delay;
    delay.label = "Start-up delay";
    delay.store = Store::Session(&fx.runValue);
    delay.widget = FieldWidget::HexEdit;
    delay.min = 1;
    delay.max = 0x3F;
    d.fields.push_back(delay);
    FieldDesc bits;
    bits.label = "Lock bits";
    bits.store = Store::Settings(svLockBits334);
    bits.mask = 0xFF;
    bits.widget = FieldWidget::BitString;
    bits.fixedBits = 0x81;
    d.fields.push_back(bits);
    d.actions = {{"&Read", "ReadFuses", false, true}, {"&Program", "ProgramFuses", true, false}};
    OptActions().routines["ReadFuses"] = [&fx] {
        ++fx.reads;
        OptBuf8[3] = 0x20;  // internal 8 MHz, watchdog fuse programmed
        return 1;
    };
    OptActions().routines["ProgramFuses"] = [&fx] {
        ++fx.programs;
        return 1;
    };
    return d;
}

TEST_F(OptionForms, WidgetsCarryTheNamesTheDescriptionGives) {
    Fixture fx;
    OptionFormDesc d = FuseDialog(fx);
    d.name = "TFormFuses";
    d.fields[0].name = "ComboBoxOsc";
    d.fields[0].labelName = "LabelOsc";
    d.fields[1].group = "Watchdog";
    d.groupNames = {{"Watchdog", "GroupBoxWdt"}};
    d.actions[0].name = "ButtonRead";
    d.okName = "OKButton";
    d.cancelName = "CancelButton";
    OptionForm form(d);
    EXPECT_EQ(form.objectName(), "TFormFuses");
    EXPECT_EQ(form.FieldWidgetAt(0)->objectName(), "ComboBoxOsc");
    EXPECT_EQ(form.FieldWidgetAt(2)->objectName(), "Field2");
    auto* label = form.findChild<QLabel*>("LabelOsc");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Oscillator");
    auto* box = form.findChild<QGroupBox*>("GroupBoxWdt");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), "Watchdog");
    EXPECT_TRUE(box->isAncestorOf(form.FieldWidgetAt(1)));
    EXPECT_EQ(form.ActionButton(0)->objectName(), "ButtonRead");
    EXPECT_EQ(form.OkButton()->objectName(), "OKButton");
    EXPECT_EQ(form.CancelButton()->objectName(), "CancelButton");
}

TEST_F(OptionForms, FieldsLoadFromAndStoreToTheirBits) {
    Fixture fx;
    OptBuf8[3] = 0xF1;  // bits 5..4 = 3, watchdog fuse not programmed
    svLockBits334.Set(0xA5);
    OptionForm form(FuseDialog(fx));
    form.show();
    auto* osc = qobject_cast<QComboBox*>(form.FieldWidgetAt(0));
    auto* wdt = qobject_cast<QCheckBox*>(form.FieldWidgetAt(1));
    auto* delay = qobject_cast<QLineEdit*>(form.FieldWidgetAt(2));
    auto* bits = qobject_cast<QLineEdit*>(form.FieldWidgetAt(3));
    EXPECT_EQ(osc->currentIndex(), 2);
    EXPECT_FALSE(wdt->isChecked());
    EXPECT_EQ(delay->text(), "05");
    EXPECT_EQ(bits->text(), "x010010x");

    osc->setFocus();
    QTest::keyClick(osc, Qt::Key_Up);  // internal 8 MHz
    QTest::mouseClick(wdt, Qt::LeftButton, {}, QPoint(4, wdt->height() / 2));
    delay->setFocus();
    delay->selectAll();
    QTest::keyClicks(delay, "2a");
    bits->setFocus();
    bits->setCursorPosition(0);
    QTest::keyClicks(bits, "111111");  // the fixed bits are skipped
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(OptBuf8[3], 0xE0);
    EXPECT_EQ(fx.runValue, 0x2A);
    EXPECT_EQ(svLockBits334.Get(), 0xFF);
}

TEST_F(OptionForms, OutOfRangeValueIsRefusedWithAMessage) {
    Fixture fx;
    OptBuf8[3] = 0x00;
    OptionForm form(FuseDialog(fx));
    form.show();
    auto* osc = qobject_cast<QComboBox*>(form.FieldWidgetAt(0));
    osc->setCurrentIndex(1);
    auto* delay = qobject_cast<QLineEdit*>(form.FieldWidgetAt(2));
    for (const char* bad : {"40", "0", ""}) {
        SCOPED_TRACE(bad);
        delay->setFocus();
        delay->selectAll();
        QTest::keyClick(delay, Qt::Key_Delete);
        QTest::keyClicks(delay, bad);
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(fx.runValue, 5);
        EXPECT_EQ(OptBuf8[3], 0x00);  // nothing else stored either
    }
    // Program stores first, so a bad value never reaches the chip.
    QTest::mouseClick(form.ActionButton(1), Qt::LeftButton);
    EXPECT_EQ(fx.programs, 0);
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(ui.boxes[0].text, "Start-up delay: the value must lie in 0x1-0x3F.");
    // A stored value outside the limits that nobody edits is kept as it is.
    fx.runValue = 0x7F;
    form.LoadFields();
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(fx.runValue, 0x7F);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ui.boxes.size(), 4u);
}

TEST_F(OptionForms, ReadAndProgramButtonsRunTheFamilyRoutines) {
    Fixture fx;
    std::vector<int> beeps;
    int resets = 0;
    Svc().BeepResult = [&](int r) { beeps.push_back(r); };
    Svc().HwReset = [&] { ++resets; };
    OptBuf8[3] = 0x31;
    OptionForm form(FuseDialog(fx));
    form.show();
    QTest::mouseClick(form.ActionButton(0), Qt::LeftButton);
    EXPECT_EQ(fx.reads, 1);
    EXPECT_EQ(qobject_cast<QComboBox*>(form.FieldWidgetAt(0))->currentIndex(), 1);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(form.FieldWidgetAt(1))->isChecked());
    QTest::mouseClick(form.ActionButton(1), Qt::LeftButton);
    EXPECT_EQ(fx.programs, 1);
    EXPECT_EQ(beeps, (std::vector<int>{1, 1}));
    EXPECT_EQ(resets, 2);

    OptActions().routines.erase("ProgramFuses");
    QTest::mouseClick(form.ActionButton(1), Qt::LeftButton);
    EXPECT_TRUE(ui.LogHas("ProgramFuses not available"));
    EXPECT_EQ(beeps.back(), 0);
}

TEST_F(OptionForms, RememberedPositionFollowsTheLastMove) {
    CurDev.Algo = 334;
    QTimer::singleShot(0, [] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        // Positions are the window's inside, below the title bar.
        EXPECT_EQ(d->geometry().topLeft(), QPoint(320, 100));  // beside the main window (at 0, 0 here)
        d->setGeometry(QRect(QPoint(200, 150), d->size()));
        qobject_cast<QDialog*>(d)->reject();
    });
    EXPECT_EQ(ShowDevOption(334), 1);
    EXPECT_EQ(svOptFormLeft.Get(), 200);
    EXPECT_EQ(svOptFormTop.Get(), 150);

    svOptFormLeft.Set(0);  // a dialog moved to 0 counts as not placed
    QTimer::singleShot(0, [] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->geometry().topLeft(), QPoint(320, 150));
        qobject_cast<QDialog*>(d)->reject();
    });
    ShowDevOption(149);
}

TEST_F(OptionForms, AlgorithmsOpenTheirDialogs) {
    HwModel = 0;  // parallel port
    EXPECT_EQ(OptionShowName(388), "ShowOptT89C51RD2");
    EXPECT_EQ(OptionShowName(411), "ShowOptNand");
    EXPECT_EQ(OptionShowName(27), "ShowOptSecProt");
    HwModel = 8;
    EXPECT_EQ(OptionShowName(388), "ShowOptY3Main");
    EXPECT_EQ(OptionShowName(530), "ShowOptY3Main");
    EXPECT_EQ(OptionShowName(26), "ShowOptSecProtM28W");
    EXPECT_EQ(OptionShowName(587), "ShowOptY3Main");
    EXPECT_EQ(OptionShowName(3), "");
    EXPECT_EQ(ShowDevOption(110), 0);  // a family that has not registered its dialog
    EXPECT_TRUE(ui.LogHas("ShowOptPic not available"));
}

TEST_F(OptionForms, IdentifierPairChangesOnlyTheTypedByte) {
    IdHexTextPair id(2, true);
    id.show();
    id.SetValue(0x4101);
    EXPECT_EQ(id.Hex()->text(), "4101");
    EXPECT_EQ(id.Text()->text(), "A.");
    id.Text()->setFocus();
    id.Text()->setSelection(0, 1);
    QTest::keyClicks(id.Text(), "Z");
    EXPECT_EQ(id.Value(), 0x5A01u);  // the unprintable byte stays 01h
    EXPECT_EQ(id.Hex()->text(), "5A01");
    id.Hex()->setFocus();
    id.Hex()->selectAll();
    QTest::keyClicks(id.Hex(), "4243");
    EXPECT_EQ(id.Text()->text(), "BC");
    EXPECT_EQ(id.Value(), 0x4243u);
}

TEST_F(OptionForms, IdentifierFieldStoresItsBytes) {
    std::uint8_t id[2] = {0x10, 0x00};
    OptionFormDesc d;
    FieldDesc f;
    f.label = "Customer ID";
    f.store = Store{
        [&] { return static_cast<std::uint32_t>(id[0] << 8 | id[1]); },
        [&](std::uint32_t v) { id[0] = static_cast<std::uint8_t>(v >> 8), id[1] = static_cast<std::uint8_t>(v); }, 16};
    f.widget = FieldWidget::IdPair;
    d.fields.push_back(f);
    OptionForm form(d);
    form.show();
    auto* pair = qobject_cast<IdHexTextPair*>(form.FieldWidgetAt(0));
    ASSERT_NE(pair, nullptr);
    pair->Text()->setFocus();
    pair->Text()->setSelection(1, 1);
    QTest::keyClicks(pair->Text(), "k");
    if (const char* dir = std::getenv("FENNICK_SHOTS")) form.grab().save(QString(dir) + "/id_field.png");
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(id[0], 0x10);
    EXPECT_EQ(id[1], 'k');

    // A zero first byte and an unprintable second one come back as they were;
    // a key typed over the first changes only that byte.
    for (const bool typed : {false, true}) {
        id[0] = 0x00, id[1] = 0x07;
        OptionForm again(d);
        again.show();
        auto* p = qobject_cast<IdHexTextPair*>(again.FieldWidgetAt(0));
        ASSERT_NE(p, nullptr);
        if (typed) {
            p->Text()->setFocus();
            p->Text()->setCursorPosition(0);
            QTest::keyClicks(p->Text(), "Z");
        }
        QTest::mouseClick(again.OkButton(), Qt::LeftButton);
        EXPECT_EQ(id[0], typed ? 'Z' : 0x00) << typed;
        EXPECT_EQ(id[1], 0x07) << typed;
    }
}

TEST(ProtectLabels, BlockProtectChoices) {
    ProtectLabelStyle after;
    after.sideFirst = false;
    after.withBits = true;
    EXPECT_EQ(ProtectRangeLabels(3, 4, after),
              (std::vector<std::string>{"[000] None", "[001] 1/8 Upper", "[010] 1/4 Upper", "[011] 1/2 Upper",
                                        "[100] ALL", "[101] ALL", "[110] ALL", "[111] ALL"}));
    ProtectLabelStyle lower;
    lower.side = "Lower";
    auto labels = ProtectRangeLabels(4, 10, lower);
    EXPECT_EQ(labels[1], "Lower 1/512");
    EXPECT_EQ(labels[9], "Lower 1/2");
    EXPECT_EQ(labels[10], "ALL");
    EXPECT_EQ(BitChoiceLabel(1, 2, "1/2"), "[01] 1/2");
}

}  // namespace
}  // namespace fennick
