// The 8051 option dialogs as the Option command opens them: what each one
// loads, what OK stores (and only that), and that Cancel stores nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "algo/mcs51/mcs51_option_lists.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/opt_89lpx05x.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"
#include "ui/device_startup.h"

namespace fennick {
namespace {

class Mcs51Options : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        ResetOptionDialogs();
        RegisterMcs51Options();
        LpFuseData_416 = FilledRow<kLpFuseCount_416>(0xFF);
        LpLockData_416 = FilledRow<kLpLockCount_416>(0xFF);
        OptList89CSSTRC = FilledRow<kOptList89CSSTRCSize>(0);
        OptList89CSSTRC[kOptListBootVector] = 0xFF;
    }
    void TearDown() override {
        SubAlgo = SubAlgo1 = 0;
        CurMfgNo = 0;
        ResetOptionDialogs();
    }
    // Opens the dialog of an algorithm as the Option command does and runs
    // `act` on it; act closes it.
    void Open(std::uint32_t algo, const std::function<void(QDialog&)>& act) {
        CurDev.Algo = algo;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
            if (d->isVisible()) d->reject();
        });
        EXPECT_EQ(ShowDevOption(static_cast<int>(algo)), 1) << algo;
        EXPECT_TRUE(seen) << algo;
    }
    test::RecordingFrontend ui;
};

// The widget a label names (a row's label, a group's title or a check box's
// text); the nth of several.
QWidget* Named(QDialog& d, const QString& label, int nth = 0) {
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->text() == label && l->buddy() && l->buddy()->isVisibleTo(&d) && nth-- == 0) return l->buddy();
    for (QGroupBox* g : d.findChildren<QGroupBox*>())
        if (g->title() == label && g->findChild<QButtonGroup*>() && nth-- == 0) return g;
    for (QCheckBox* c : d.findChildren<QCheckBox*>())
        if (c->text() == label && nth-- == 0) return c;
    ADD_FAILURE() << "no field " << label.toStdString();
    return nullptr;
}
QComboBox* List(QDialog& d, const char* label, int nth = 0) { return qobject_cast<QComboBox*>(Named(d, label, nth)); }
QLineEdit* Edit(QDialog& d, const char* label) { return qobject_cast<QLineEdit*>(Named(d, label)); }
QCheckBox* Box(QDialog& d, const char* label) { return qobject_cast<QCheckBox*>(Named(d, label)); }
QButtonGroup* Radios(QDialog& d, const char* label) { return Named(d, label)->findChild<QButtonGroup*>(); }
QPushButton* Button(QDialog& d, const QString& text) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}
void Ok(QDialog& d) {
    if (auto* f = qobject_cast<OptionForm*>(&d)) return f->OkButton()->click();
    static_cast<TFormOpt89LPx05x&>(d).OkButton()->click();
}
void Cancel(QDialog& d) {
    // A dialog whose one button stores is left by its window's close box.
    if (auto* f = qobject_cast<OptionForm*>(&d)) return f->CancelButton() ? f->CancelButton()->click() : d.reject();
    static_cast<TFormOpt89LPx05x&>(d).CancelButton()->click();
}
void Type(QLineEdit* e, const QString& text) {
    e->setText(text);
    e->setModified(true);
}

// Every dialog of the family opens from its algorithms' Option command, and
// Cancel, after changing every list, leaves the settings and option area as
// they were.
TEST_F(Mcs51Options, CancelChangesNothingInAnyDialog) {
    struct Case {
        std::uint32_t algo;
        int sub;
    };
    const Case cases[] = {{416, 0}, {417, 1}, {128, 0}, {128, 1}, {128, 2}, {128, 3}, {375, 1}, {514, 0}, {356, 0},
                          {374, 0}, {105, 1}, {106, 0}, {340, 1}, {390, 0}, {192, 1}, {188, 0}, {377, 0}, {459, 0},
                          {329, 8}, {464, 3}, {331, 3}, {131, 0}, {108, 1}, {517, 0}, {452, 0}, {442, 0}, {168, 0}};
    for (std::size_t i = 0; i < SvRecord.bytes.size(); ++i) SvRecord.bytes[i] = static_cast<std::uint8_t>(i * 7);
    CurDev.DevFlags = 0xFF00;
    for (const auto& c : cases) {
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        CurMfgNo = 56;
        SvImage before = SvRecord;
        std::vector<std::uint8_t> area(OptBuf8, OptBuf8 + sizeof OptBuf8);
        Open(c.algo, [](QDialog& d) {
            for (QComboBox* l : d.findChildren<QComboBox*>())
                if (l->isEnabled() && l->count() > 1) l->setCurrentIndex((l->currentIndex() + 1) % l->count());
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == "Load Default Setting") b->click();
            for (QCheckBox* b : d.findChildren<QCheckBox*>()) b->toggle();
            Cancel(d);
        });
        // The dialog's remembered position is the only thing kept.
        for (auto f : {svOptFormTop, svOptFormLeft}) f.Set(f.Get(before), SvRecord);
        EXPECT_TRUE(before.bytes == SvRecord.bytes) << "algorithm " << c.algo << " sub " << c.sub;
        EXPECT_TRUE(std::equal(area.begin(), area.end(), OptBuf8)) << c.algo;
        EXPECT_NE(OptionShowName(static_cast<int>(c.algo)), "");
    }
}

// The 20-pin AT89LP kinds: lock choice and four fuse bits in the settings.
TEST_F(Mcs51Options, At89lpTwentyPinFuseBits) {
    SubAlgo = 1;
    svAT89LPx05xFuses1.Set(0x05);  // bits 1..0 = 01b: shown as "None"
    Open(417, [](QDialog& dlg) {
        auto& d = static_cast<TFormOpt89LPx05x&>(dlg);
        EXPECT_EQ(d.LockBits()->checkedId(), 2);
        EXPECT_EQ(d.CheckBoxFuse(0)->text(), "[Bit7] &XTAL Osc Bypass");
        EXPECT_EQ(d.LabelFuse(2)->text(), "Enabled [0]");
        d.CheckBoxFuse(2)->click();  // bit 5 X2 clock
        EXPECT_EQ(d.LabelFuse(2)->text(), "Disabled [1]");
        d.OkButton()->click();
    });
    EXPECT_EQ(svAT89LPx05xFuses1.Get(), 0x27);  // None 11b, bit 5 set, bits 3..2 kept

    SubAlgo = 0;
    svAT89LPx05xFuses.Set(0xA5);
    svLockBitsLPx05x.Set(1);
    Open(416, [](QDialog& dlg) {
        auto& d = static_cast<TFormOpt89LPx05x&>(dlg);
        EXPECT_EQ(d.LockBits()->checkedId(), 1);
        EXPECT_TRUE(d.CheckBoxFuse(0)->isChecked());
        EXPECT_FALSE(d.CheckBoxFuse(1)->isChecked());
        d.CheckBoxFuse(1)->click();
        d.LockBits()->button(0)->click();
        d.OkButton()->click();
    });
    EXPECT_EQ(svAT89LPx05xFuses.Get(), 0xA7);
    EXPECT_EQ(svLockBitsLPx05x.Get(), 0);
}

// The byte-wide kinds edit the run-long fuse row: a choice lands in it at
// once, Cancel puts the row back, and a row a read left is shown.
TEST_F(Mcs51Options, At89lpFuseRowFollowsTheLists) {
    SubAlgo = 2;
    Open(416, [](QDialog& dlg) {
        auto& d = static_cast<TFormOpt89LPx05x&>(dlg);
        EXPECT_EQ(d.List(0)->currentText(), "FFh FFh High Speed Crystal Oscillator on XTAL1A/XTAL2A (XTAL)");
        EXPECT_EQ(d.List(1)->currentText(), "FFh FFh 16 ms (XTAL); 4 ms (XCLK/IRC)");
        EXPECT_EQ(d.List(10)->currentText(), "FFh FFh Low Power Mode");
        EXPECT_EQ(d.List(10)->itemText(2), QString::fromUtf8("00h FFh Extra Low Power Mode (FOSC ≤ 1 MHz)"));
        EXPECT_EQ(d.List(12)->currentText(), "FF FF FF: No program lock features");
        d.List(0)->setCurrentIndex(2);  // "00h FFh External Clock on XTAL1A (XCLK)"
        EXPECT_EQ(LpFuseData_416[1], 0x00);
        EXPECT_EQ(LpFuseData_416[0], 0xFF);
        d.List(12)->setCurrentIndex(2);
        EXPECT_EQ(LpLockData_416, (std::array<int, 3>{0x00, 0x00, 0xFF}));
        d.CancelButton()->click();
    });
    EXPECT_EQ(LpFuseData_416[1], 0xFF);
    EXPECT_EQ(LpLockData_416, (std::array<int, 3>{0xFF, 0xFF, 0xFF}));
    Open(416, [](QDialog& dlg) {
        auto& d = static_cast<TFormOpt89LPx05x&>(dlg);
        d.List(0)->setCurrentIndex(2);
        d.OkButton()->click();
    });
    EXPECT_EQ(LpFuseData_416[1], 0x00);
    LpFuseData_416[13] = 0x00;  // as a read of the chip leaves it
    LpFuseData_416[14] = 0xFF;
    LpFuseData_416[7] = 0x00;
    LpLockData_416 = {0x00, 0x00, 0xFF};
    Open(416, [](QDialog& dlg) {
        auto& d = static_cast<TFormOpt89LPx05x&>(dlg);
        EXPECT_EQ(d.List(10)->currentText(), "FFh 00h Normal Mode");
        EXPECT_EQ(d.List(5)->currentIndex(), 1);
        EXPECT_EQ(d.List(12)->currentIndex(), 2);
        d.OkButton()->click();
    });
    EXPECT_EQ(svAT89LPx05xFuses.Get(), 0);  // the settings are not this layout's
}

// The T89C51Rx2 dialog shows the group of its sub-algorithm; the EDB edit
// belongs to RB2/RC2 only. Short hex entries take a leading zero.
TEST_F(Mcs51Options, T89C51Rd2GroupsAndBootBytes) {
    SubAlgo = 1;
    svT89C51RBC2HSB.Set(0x00);
    Open(128, [](QDialog& d) {
        List(d, "X2 HSB[7]")->setCurrentIndex(1);
        List(d, "Lock level")->setCurrentIndex(2);
        Type(Edit(d, "&EB Byte(EDB)  "), "5");
        Ok(d);
    });
    EXPECT_EQ(svT89C51RBC2HSB.Get(), 0x80);
    EXPECT_EQ(svT89C51RBC2HSBLockBits.Get(), 2);
    EXPECT_EQ(svT89C51RBC2EDB.Get(), 0x05);

    SubAlgo = 0;
    svT89C51RBC2EDB.Set(0x33);
    svT89C51RD2HSB.Set(0xFF);
    Open(128, [](QDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>()) EXPECT_NE(l->text(), "&EB Byte(EDB)  ");
        List(d, "BLLB HSB[5]")->setCurrentIndex(0);
        Type(Edit(d, "Software &Boot Vector(SBV)  "), "");
        Ok(d);
    });
    EXPECT_EQ(svT89C51RD2HSB.Get(), 0xDF);
    EXPECT_EQ(svT89C51RD2SBV.Get(), 0x00);
    EXPECT_EQ(svT89C51RBC2EDB.Get(), 0x33);
}

// AT89C51xD2 lock level in bits 2..0: 111, 110, 10x, 0xx.
TEST_F(Mcs51Options, At89c51xd2LockLevelFromTheSecurityByte) {
    for (const auto& [hsb, item] : {std::pair{0xFE, 1}, std::pair{0x5A, 3}, std::pair{0xFD, 2}, std::pair{0xFF, 0}}) {
        svAT89C51xD2Hsb.Set(static_cast<std::uint8_t>(hsb));
        Open(375, [item = item](QDialog& d) {
            EXPECT_EQ(List(d, "Lock level")->currentIndex(), item);
            Cancel(d);
        });
    }
    SubAlgo = 2;
    svAT89C51xD2Hsb.Set(0xFF);
    svAT89C51xD2EepromEn.Set(1);
    Open(375, [](QDialog& d) {
        EXPECT_FALSE(Named(d, "&EEPROM")->isEnabled());
        EXPECT_EQ(Radios(d, "&EEPROM")->checkedId(), 1);  // greyed, but shows the setting
        Cancel(d);
    });
    svAT89C51xD2EepromEn.Set(0);
    Open(375, [](QDialog& d) {
        EXPECT_FALSE(Named(d, "&EEPROM")->isEnabled());
        List(d, "Lock level")->setCurrentIndex(2);
        Ok(d);
    });
    EXPECT_EQ(svAT89C51xD2Hsb.Get() & 7, 4);
    EXPECT_EQ(svAT89C51xD2Hsb.Get() & 0xF8, 0xE8);  // bit 4 cleared for SubAlgo 2
    EXPECT_EQ(svAT89C51xD2EepromEn.Get(), 0);
}

// A fresh settings record asks for no lock level and no fuse bit: each
// hardware security byte dialog opens on the unprogrammed value.
TEST_F(Mcs51Options, FreshSettingsRequestAnUnprogrammedSecurityByte) {
    WriteFactoryDefaults();
    Open(375, [](QDialog& d) {
        EXPECT_EQ(List(d, "Lock level")->currentText(), "LEVEL1-UUU(111)");
        EXPECT_EQ(List(d, "X&2 HSB[7]")->currentText(), "1");
        Cancel(d);
    });
    for (int sub : {0, 1}) {
        SubAlgo = static_cast<std::uint8_t>(sub);
        Open(128, [sub](QDialog& d) {
            EXPECT_EQ(List(d, "Lock level")->currentText(), "LEVEL1-UUU");
            EXPECT_EQ(List(d, sub == 0 ? "SB HSB[7]" : "X2 HSB[7]")->currentText(), "1");
            EXPECT_EQ(List(d, "BLJB HSB[6]")->currentText(), "1");
            Cancel(d);
        });
    }
}

// AT89C51xD2 OK rebuilds the byte: SubAlgo 1 keeps bit 4, 0 and 2 keep bit 5
// (bit 4 ends clear), as the Security step takes those bits from the chip.
TEST_F(Mcs51Options, At89c51xd2KeptBitsBySubAlgo) {
    for (const auto& [sub, after] : {std::pair{0, 0xEF}, std::pair{1, 0xFF}, std::pair{2, 0xEF}}) {
        SubAlgo = static_cast<std::uint8_t>(sub);
        svAT89C51xD2Hsb.Set(0xFF);
        Open(375, [](QDialog& d) { Ok(d); });
        EXPECT_EQ(svAT89C51xD2Hsb.Get(), after) << "sub " << sub;
    }
}

// 89C51RE2: bits without a function stay 1; the summary follows the lists.
TEST_F(Mcs51Options, Re2OptionBytes) {
    svRe2Fcb.Set(0x00);
    svRe2Hsb.Set(0x00);
    Open(514, [](QDialog& d) {
        auto& f = static_cast<OptionForm&>(d);
        EXPECT_EQ(f.PreviewLabel()->text(), "Option Register Value : 78 F8");
        List(d, "X2")->setCurrentIndex(1);
        List(d, "FLB0")->setCurrentIndex(1);
        EXPECT_EQ(f.PreviewLabel()->text(), "Option Register Value : F8 F9");
        Ok(d);
    });
    EXPECT_EQ(svRe2Fcb.Get(), 0xF8);
    EXPECT_EQ(svRe2Hsb.Get(), 0xF9);
}

// 89C51CC02 hardware byte: bits 5..3 kept, lock, BLJB and X2B rebuilt.
TEST_F(Mcs51Options, Cc02HardwareByte) {
    OptBuf8[512] = 0xFF;
    Open(356, [](QDialog& d) {
        List(d, "&Lock Bits[LB2:0]")->setCurrentIndex(2);
        List(d, "&Boot Status Bit[BLJB]")->setCurrentIndex(1);
        List(d, "&X2 Bit[X2B]")->setCurrentIndex(0);
        Type(Edit(d, "P&3_CF"), "a");
        Ok(d);
    });
    EXPECT_EQ(OptBuf8[512], 0x7D);
    EXPECT_EQ(OptBuf8[259], 0x0A);
    EXPECT_EQ(OptBuf8[513], 2);
}

// T87C5111 configuration byte: OK at once keeps it; lock and bit lists
// rebuild it.
TEST_F(Mcs51Options, T87c5111ConfigByte) {
    svT87C5111Cfg.Set(0x3B);  // lock bits 001b name no level: shown as level 2
    Open(374, [](QDialog& d) {
        EXPECT_EQ(List(d, "&LB[3..1]")->currentIndex(), 2);
        EXPECT_EQ(static_cast<OptionForm&>(d).PreviewLabel()->text(), "Config Byte : 3B");
        Ok(d);
    });
    EXPECT_EQ(svT87C5111Cfg.Get(), 0x3B);
    Open(374, [](QDialog& d) {
        List(d, "&LB[3..1]")->setCurrentIndex(2);
        for (const char* b : {"OSCC_OFF", "RST_EXT", "XT_SP", "RST_OSC"}) List(d, b)->setCurrentIndex(1);
        EXPECT_EQ(static_cast<OptionForm&>(d).PreviewLabel()->text(), "Config Byte : BE");
        Ok(d);
    });
    EXPECT_EQ(svT87C5111Cfg.Get(), 0xBE);
}

// The AT89C5x-type protect choice: its field and items by algorithm.
TEST_F(Mcs51Options, At89c5xProtectByAlgorithm) {
    Open(106, [](QDialog& d) {
        EXPECT_EQ(Radios(d, "Protect")->buttons().size(), 3);
        Radios(d, "Protect")->button(2)->click();
        Ok(d);
    });
    EXPECT_EQ(svAT89Protect2.Get(), 2);
    svAT89S8253Fuses.Set(0xF0);
    Open(390, [](QDialog& d) {
        EXPECT_EQ(Radios(d, "Protect")->buttons().size(), 4);
        Radios(d, "Protect")->button(1)->click();
        List(d, "&X2 Clock")->setCurrentIndex(1);
        List(d, "Clock")->setCurrentIndex(1);
        Ok(d);
    });
    EXPECT_EQ(svAT89S8253Protect.Get(), 1);
    EXPECT_EQ(svAT89S8253Fuses.Get(), 0x0A);
    SubAlgo = 1;
    Open(340, [](QDialog& d) {
        Radios(d, "&Clock Selection")->button(1)->click();
        Radios(d, "Protect")->button(3)->click();
        Ok(d);
    });
    EXPECT_EQ(svClockSel340.Get(), 1);
    EXPECT_EQ(svProtect340.Get(), 3);
    EXPECT_EQ(svAT89Protect.Get(), 0);
}

// The dialogs carry their class names as object names, one for every
// algorithm that opens them; the EAM box of the catch-all dialog stores its
// own byte.
TEST_F(Mcs51Options, DialogsCarryTheirClassNames) {
    RegisterBuiltInOptionDialogs();
    const std::pair<std::uint32_t, const char*> rows[] = {
        {105, "TOptAT89C5x1"}, {106, "TOptAT89C5x1"},   {178, "TOptAT89C5x1"},   {187, "TOptAT89C5x1"},
        {126, "TOptAT89C5x1"}, {168, "TFormOpt99C52"},  {118, "TFormOpt89CSST"}, {331, "TFormOpt89CSST"},
        {149, "TOptAll"},      {334, "TOptAll"},        {108, "TOptW78E5x1"},    {122, "TOptW78E5x1"},
        {192, "TOpt89C51Rx1"}, {188, "TOpt89C51Rx1"},   {189, "TFormOpt87c76x"}, {346, "TFormOptP89LPC9xx"},
        {329, "TFormOptP89LPC9xx"}, {514, "TFormOpt89C51RE2"},
    };
    for (const auto& [algo, name] : rows)
        Open(algo, [name](QDialog& d) { EXPECT_EQ(d.objectName().toStdString(), name); });
    svP87C51Mx2Eam.Set(0);
    Open(149, [](QDialog& d) {
        auto* eam = d.findChild<QCheckBox*>();
        ASSERT_NE(eam, nullptr);
        EXPECT_EQ(eam->text(), "EAM BIT");
        eam->click();
        Ok(d);
    });
    EXPECT_EQ(svP87C51Mx2Eam.Get(), 1);
}

// 87C76x configuration bytes in the device buffer.
TEST_F(Mcs51Options, Lpc76xConfigurationBytes) {
    QTemporaryDir dir;
    LibraryPath = dir.path().toStdString();
    ASSERT_EQ(AllocBuffers(), 1);
    struct Case {
        std::uint8_t fd00, fd01;
        int osc, sec;
        std::uint8_t fd00After, fd01After;
    };
    for (const Case& c :
         {Case{0x06, 0x40, 2, 0, 0x02, 0x00}, Case{0x07, 0xBF, 4, 1, 0x07, 0xBF}, Case{0x8D, 0xE5, 1, 2, 0x89, 0xE5}}) {
        SetBufByte(0xFD00, c.fd00);
        SetBufByte(0xFD01, c.fd01);
        Open(189, [&c](QDialog& d) {
            EXPECT_EQ(List(d, "&Oscillator Control")->currentIndex(), c.osc);
            EXPECT_EQ(List(d, "&Security Bits")->currentIndex(), c.sec);
            Ok(d);
        });
        EXPECT_EQ(GetBufByte(0xFD00), c.fd00After);
        EXPECT_EQ(GetBufByte(0xFD01), c.fd01After);
    }
    FreeBuffers();
}

// 89C51Rx family groups: the clock list's order and visibility, the P89C669
// bytes.
TEST_F(Mcs51Options, Rx1GroupsByAlgorithm) {
    SubAlgo = 0;
    Open(192, [](QDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>()) EXPECT_NE(l->text(), "&Clock");
        Cancel(d);
    });
    SubAlgo = 1;
    SubAlgo1 = 1;
    Open(192, [](QDialog& d) {
        EXPECT_EQ(List(d, "&Clock")->itemText(0), "12x Clock");
        List(d, "&Clock")->setCurrentIndex(0);
        Type(Edit(d, "&Status byte"), "FF");
        Ok(d);
    });
    EXPECT_EQ(svRxClock.Get(), 0);
    EXPECT_EQ(svRxStatusByte.Get(), 0xFF);
    Open(188, [](QDialog& d) {
        Type(Edit(d, "BPS&W"), "12C");
        Ok(d);
    });
    EXPECT_EQ(svXaBpsw.Get(), 0x012C);
    Open(377, [](QDialog& d) {
        List(d, "&Config bit")->setCurrentIndex(1);
        Type(Edit(d, "&I2C slave address"), "26");
        Ok(d);
    });
    EXPECT_EQ(svSecModeOpts[5].Get(), 1);
    EXPECT_EQ(svSecModeOpts[2].Get(), 0x26);
}

// P89LPC9xx: only the part's sectors are usable and chosen; "All Sectors"
// greys them. P89V52X: three sector bytes, and the sector mask cleared.
TEST_F(Mcs51Options, Lpc9SectorSecurity) {
    SubAlgo = 2;
    svLpc9SectorSel.Set(1);
    svLpc9SectorMask.Set(0xFD);
    svLpc9Sec[2].Set(0x7E);
    Open(329, [](QDialog& d) {
        EXPECT_TRUE(Box(d, "Sector 1")->isEnabled());
        EXPECT_FALSE(Box(d, "Sector 2")->isEnabled());
        EXPECT_FALSE(Edit(d, "SEC&2")->isEnabled());
        // The rows the part lacks still show their settings.
        EXPECT_TRUE(Box(d, "Sector 2")->isChecked());
        EXPECT_EQ(Edit(d, "SEC&2")->text(), "7E");
        Box(d, "Sector 1")->setChecked(true);
        Box(d, "&All Sectors")->setChecked(true);
        EXPECT_FALSE(Box(d, "Sector 0")->isEnabled());
        Box(d, "&All Sectors")->setChecked(false);
        EXPECT_TRUE(Box(d, "Sector 0")->isEnabled());
        Type(Edit(d, "SEC&1"), "3");
        Ok(d);
    });
    EXPECT_EQ(svLpc9SectorMask.Get(), 0x03);
    EXPECT_EQ(svLpc9SectorSel.Get(), 1);
    EXPECT_EQ(svLpc9Sec[1].Get(), 0x03);

    SubAlgo = 3;
    Open(464, [](QDialog& d) {
        Type(Edit(d, "CSEC"), "5A");
        Ok(d);
    });
    EXPECT_EQ(svLpc9Ucfg2.Get(), 0x5A);
    EXPECT_EQ(svLpc9SectorMask.Get(), 0);
}

// SST dialog by maker and sub-algorithm; the 89C5xRC option list.
TEST_F(Mcs51Options, SstPanelsAndOptionList) {
    CurMfgNo = 52;
    Open(331, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Set option");
        for (QLabel* l : d.findChildren<QLabel*>()) EXPECT_NE(l->text(), "RB[1:0]");
        List(d, "&Clock Double")->setCurrentIndex(1);
        List(d, "&Boot Block")->setCurrentIndex(1);
        Ok(d);
    });
    EXPECT_EQ(svP89V51ClockDouble.Get(), 1);
    EXPECT_EQ(svP89V51BootBlock.Get(), 1);
    CurMfgNo = 56;
    SubAlgo = 3;
    svP89V51SC.Set(6);
    Open(331, [](QDialog& d) {
        EXPECT_EQ(List(d, "SC[1:0]")->currentIndex(), 2);  // 6 AND 3
        List(d, "SC[1:0]")->setCurrentIndex(3);
        Ok(d);
    });
    EXPECT_EQ(svP89V51SC.Get(), 3);

    Open(131, [](QDialog& d) {
        auto* bv = qobject_cast<QLineEdit*>(Named(d, "Set-Boot-Vector"));
        EXPECT_EQ(bv->text(), "1111 1111");
        bv->setText("1010 01");  // an incomplete vector is refused, the dialog stays
        Ok(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(OptList89CSSTRC[kOptListBootVector], 0xFF);
        bv->setText("1010 0101");
        Box(d, "Secure-Page3")->setChecked(true);
        Ok(d);
    });
    EXPECT_EQ(OptList89CSSTRC[kOptListBootVector], 0xA5);
    EXPECT_EQ(OptList89CSSTRC[5], 1);
}

// W78E option byte: rows from the part's flags, absent rows end as 1.
TEST_F(Mcs51Options, W78eOptionByte) {
    CurDev.DevFlags = 0x0300;
    svW7xE5xx.Set(0x00);
    Open(122, [](QDialog& d) {
        EXPECT_FALSE(List(d, "&6T/12T[3]")->isEnabled());
        EXPECT_EQ(List(d, "&6T/12T[3]")->count(), 0);
        EXPECT_FALSE(List(d, "&Scramble[2]")->isEnabled());
        EXPECT_FALSE(Edit(d, "SEED&0")->isEnabled());
        List(d, "&MOV execute [1]")->setCurrentIndex(1);
        Ok(d);
    });
    EXPECT_EQ(svW7xE5xx.Get(), 0xFE);
    CurDev.DevFlags = 0xFF00;
    SubAlgo = 1;
    Open(108, [](QDialog& d) {
        Type(Edit(d, "SEED&1"), "c");
        List(d, "&Encryption[2]")->setCurrentIndex(0);
        Ok(d);
    });
    EXPECT_EQ(svW78E5xSeed1.Get(), 0x0C);
    EXPECT_EQ(svW7xE5xx.Get(), 0xFA);

    for (const auto& [six, value] : {std::pair{false, 0xFF}, std::pair{true, 0xDF}}) {
        svW7xE5xx.Set(0xFF);
        Open(517, [six = six](QDialog& d) {
            if (six) List(d, "MCS")->setCurrentIndex(0);
            Ok(d);
        });
        EXPECT_EQ(svW7xE5xx.Get(), value);
    }
}

// MPC89x51: the ISP size opens as stored and Close keeps it; the buttons log
// what the chip routine really returned.
TEST_F(Mcs51Options, Mpc89x51OptionRegisters) {
    svMPC89x51Opt[0].Set(0x13);  // ISP 2 KB (01b), SB, LOCK
    svMPC89x51Opt[1].Set(0x00);
    Open(442, [](QDialog& d) {
        EXPECT_EQ(Radios(d, "ISP Memory ")->checkedId(), 2);
        EXPECT_TRUE(Box(d, "SB")->isChecked());
        Button(d, "&Close")->click();
    });
    EXPECT_EQ(svMPC89x51Opt[0].Get(), 0xDB);

    // A chip routine that fails (here: one that reaches no programmer).
    OptActions().routines["PgmOptMPC89x51_442"] = [] { return -1; };
    Open(442, [this](QDialog& d) {
        Button(d, "Program Option Register")->click();
        EXPECT_TRUE(ui.LogHas("Option Register Program failed!")) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("Program ok!"));
        Cancel(d);
    });
    OptActions().routines["RdOptMPC89x51_442"] = [] {
        svMPC89x51Opt[0].Set(0xFF);
        svMPC89x51Opt[1].Set(0x91);
        return 1;
    };
    Open(442, [this](QDialog& d) {
        Button(d, "Read Option Register")->click();
        EXPECT_TRUE(ui.LogHas(" Option Register Read ok!"));
        EXPECT_EQ(Radios(d, "ISP Memory ")->checkedId(), 0);
        EXPECT_TRUE(Box(d, "FZWDTCR")->isChecked());
        Cancel(d);
    });
}

// Each dialog's widgets carry the object names of their layout, per variant
// (a hidden group has no widgets to name).
TEST_F(Mcs51Options, WidgetsCarryTheirNames) {
    struct Name {
        std::string name;
        const char* kind;
    };
    using Names = std::vector<Name>;
    auto range = [](const char* stem, int first, int last, const char* kind) {
        Names v;
        for (int i = first; i <= last; ++i) v.push_back({stem + std::to_string(i), kind});
        return v;
    };
    auto join = [](std::initializer_list<Names> parts) {
        Names v;
        for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const char* kList = "QComboBox";
    const char* kEdit = "QLineEdit";
    const char* kBox = "QGroupBox";
    const char* kLabel = "QLabel";
    const char* kButton = "QPushButton";
    struct Case {
        std::uint32_t algo;
        int sub, sub1, mfg;
        Names names;
    };
    const Names xaf{{"LabeledEditSSB", kEdit}, {"LabeledEditSBV", kEdit}, {"LabeledEditBSB", kEdit}};
    const Case cases[] = {
        {416, 0, 0, 0,
         join({{{"TFormOpt89LPx05x", "QDialog"},
                {"BitBtnOk", kButton},
                {"BitBtn2", kButton},
                {"RadioGroupLockBits", kBox},
                {"GroupBox1", kBox},
                {"Panel2", "QWidget"}},
               range("CheckBoxFuse", 0, 3, "QCheckBox"),
               range("LabelFuse", 0, 3, kLabel),
               {{"ComboBoxClockSourceA", kList},
                {"ComboBoxStartUpTime", kList},
                {"ComboxBootloaderJumpBit", kList},
                {"ComboBoxExternalRamEnable", kList},
                {"ComboBoxCompatibilityMode", kList},
                {"ComboBoxISPEnable", kList},
                {"ComboBoxX1X2Mode", kList},
                {"ComboBoxOCDEnable", kList},
                {"ComboBoxUserSignatureProgramming", kList},
                {"ComboBoxTristatePorts", kList},
                {"ComboBoxLowPowerMode", kList},
                {"ComboBoxR1Enable", kList},
                {"ComboBoxProgramLockBits", kList}}})},
        {128, 0, 0, 0, join({{{"GroupBoxRD2", kBox}}, xaf})},
        {128, 1, 0, 0, join({{{"GroupBoxRBC2", kBox}, {"LabeledEditEDB", kEdit}}, xaf})},
        {128, 2, 0, 0, join({{{"GroupBoxRI2", kBox}}, xaf})},
        {128, 3, 0, 0, join({{{"GroupBoxCC01", kBox}, {"GroupBoxCC01DataBootMemory", kBox}}, xaf})},
        {375, 1, 0, 0, {{"ComboBoxOSC", kList}, {"LabelOSC", kLabel}}},
        {514, 0, 0, 0,
         join({range("ComboBox_OR0_", 0, 7, kList), range("ComboBox_OR1_", 0, 7, kList), {{"Button1", kButton}}})},
        {356,
         0,
         0,
         0,
         {{"EditBSB", kEdit},
          {"EditSBV", kEdit},
          {"EditP1_CF", kEdit},
          {"EditP3_CF", kEdit},
          {"EditP4_CF", kEdit},
          {"EditSSB", kEdit},
          {"ComboBoxLockBits", kList},
          {"ComboBoxBLJB", kList},
          {"ComboBoxX2B", kList}}},
        {374, 0, 0, 0, {{"ComboBoxSec", kList}}},
        {106, 0, 0, 0, {{"RadioGroupProtect", kBox}}},
        {105, 1, 0, 0, {{"RadioGroupProtect", kBox}, {"GroupBoxSerialProg", kBox}}},
        {340, 1, 0, 0, {{"RadioGroupProtect", kBox}, {"GroupBoxClockSelection", kBox}}},
        {390,
         0,
         0,
         0,
         {{"RadioGroupProtect", kBox},
          {"GroupBoxAT89S8253", kBox},
          {"ComboBoxAT89S8253SerialProg", kList},
          {"ComboBoxAT89S8253X2Clock", kList},
          {"ComboBoxAT89S8253UserRowProg", kList},
          {"ComboBoxAT89S8253Clock", kList}}},
        {192,
         1,
         0,
         0,
         {{"GroupBox89C51Rx", kBox},
          {"ComboBoxSecMode", kList},
          {"EditStatusByte", kEdit},
          {"EditBootVectorByte", kEdit},
          {"ComboBoxClock", kList}}},
        {192, 1, 1, 0, {{"ComboBoxClock", kList}}},
        {188,
         0,
         0,
         0,
         {{"GroupBox89C51XA", kBox},
          {"ComboBoxSecMode1", kList},
          {"EditStatusByte1", kEdit},
          {"EditBPC", kEdit},
          {"EditBPSW", kEdit}}},
        {377,
         0,
         0,
         0,
         {{"GroupBoxP89C669", kBox},
          {"ComboBoxP89C669SecMode", kList},
          {"EditP89C669SB", kEdit},
          {"EditP89C669I2C", kEdit},
          {"EditP89C669BV0", kEdit},
          {"EditP89C669BV1", kEdit},
          {"ComboBoxP89C669CfgBit", kList}}},
        {459,
         0,
         1,
         0,
         {{"GroupBoxP89V66x", kBox},
          {"ComboBoxP89V66xSecMode", kList},
          {"ComboBoxP89V66xStatusBit", kList},
          {"EditP89V66xBootVector", kEdit},
          {"ComboBoxP89V66xClock", kList}}},
        {329, 8, 0, 0,
         join({{{"EditUCFG1", kEdit},
                {"EditUCFG2", kEdit},
                {"EditBootVector", kEdit},
                {"EditStatusByte", kEdit},
                {"CheckBoxSectorAll", "QCheckBox"}},
               range("EditSEC", 0, 7, kEdit),
               range("CheckBoxSector", 0, 7, "QCheckBox")})},
        {464, 3, 0, 0, join({{{"EditUCFG1", kEdit}, {"EditCSEC", kEdit}}, range("EditSEC", 0, 2, kEdit)})},
        {331, 0, 0, 56, {{"RadioGroupOpt", kBox}, {"BitBtnOk", kButton}, {"BitBtnClose", kButton}}},
        {118, 1, 0, 56, {{"ComboBox89C5xSFST", kList}, {"ComboBoxRB", kList}}},
        {415,
         2,
         0,
         56,
         {{"ComboBox89X564SFST", kList},
          {"ComboBoxSC", kList},
          {"ComboBox89X564ClockDouble", kList},
          {"ComboBox89X564BootBlock", kList}}},
        {331, 3, 0, 56, {{"ComboBoxSC", kList}}},
        {331,
         0,
         0,
         52,
         {{"PanelP89x51RD2", kBox}, {"ComboBoxP89x51RD2ClockDouble", kList}, {"ComboBoxP89x51RD2BootBlock", kList}}},
        {131, 0, 0, 0, {{"OKButton", kButton}, {"CloseButton", kButton}, {"BootVectorValue", kEdit}}},
        {108, 1, 0, 0, {{"EditSeed0", kEdit}, {"EditSeed1", kEdit}}},
        {517,
         0,
         0,
         0,
         {{"LabelLockBit", kLabel},
          {"LabelMOVC", kLabel},
          {"LabelCBS", kLabel},
          {"LabelNSR", kLabel},
          {"LabelMCS", kLabel},
          {"LabelCS", kLabel}}},
        {452, 0, 0, 0, {{"ComboBoxLockBit", kList}}},
    };
    CurDev.DevFlags = 0xFF00;
    for (const auto& c : cases) {
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        SubAlgo1 = static_cast<std::uint8_t>(c.sub1);
        CurMfgNo = c.mfg;
        Open(c.algo, [&c](QDialog& d) {
            for (const auto& n : c.names) {
                QObject* w = d.objectName() == QString::fromStdString(n.name)
                                 ? &d
                                 : d.findChild<QWidget*>(QString::fromStdString(n.name));
                ASSERT_NE(w, nullptr) << c.algo << " sub " << c.sub << ": " << n.name;
                EXPECT_TRUE(w->inherits(n.kind)) << n.name << " is a " << w->metaObject()->className();
            }
        });
    }
}

// The 99C52 security modes show their ampersands as written.
TEST_F(Mcs51Options, SecurityModeItemsShowAsWritten) {
    Open(168, [](QDialog& d) {
        QStringList shown;
        for (QAbstractButton* b : Radios(d, "Security Mode")->buttons()) shown << b->text().replace("&&", "&");
        EXPECT_EQ(shown,
                  QStringList(
                      {"NONE", "All Sector Verify & MOVC impossible", "All Sector Program impossible",
                       "Sector 0 Verify & MOVC & Program impossible", "Sector 1 Verify & MOVC & Program impossible",
                       "Sector 2 Verify & MOVC & Program impossible", "Sector 3 Verify & MOVC & Program impossible"}));
        // No single ampersand is left to be taken for a shortcut.
        for (QAbstractButton* b : Radios(d, "Security Mode")->buttons())
            EXPECT_EQ(b->text().count('&') % 2, 0) << b->text().toStdString();
        Cancel(d);
    });
}

// Every dialog in English, Korean and Japanese: nothing is cut off
// (FENNICK_SHOTS=<folder> keeps the pictures).
TEST_F(Mcs51Options, DialogsFitInEachLanguage) {
    struct Case {
        std::uint32_t algo;
        int sub;
        int mfg;
        const char* name;
    };
    const Case cases[] = {{416, 0, 0, "at89lp-20pin"}, {416, 2, 0, "at89lp-row"}, {128, 3, 0, "t89c51rd2-cc01"},
                          {375, 1, 0, "at89c51xd2"},   {514, 0, 0, "89c51re2"},   {356, 0, 0, "89c51cc02"},
                          {374, 0, 0, "t87c5111"},     {390, 0, 0, "at89c5x"},    {192, 1, 0, "89c51rx"},
                          {189, 0, 0, "87c76x"},       {329, 8, 0, "p89lpc9xx"},  {464, 3, 0, "p89v52x"},
                          {331, 3, 56, "89csst"},      {131, 0, 0, "89csstrc"},   {108, 1, 0, "w78e5x"},
                          {517, 0, 0, "w78e052"},      {452, 0, 0, "sm59xx"},     {442, 4, 0, "mpc89x51"},
                          {168, 0, 0, "99c52"},        {105, 1, 0, "at89c5x-serial"},
                          {340, 1, 0, "p89c5xx2-clock"}, {417, 0, 0, "at89sx051"}, {118, 0, 56, "sst89-protect"},
                          {415, 1, 56, "sst89c5x-sfst"},
                          {331, 0, 52, "p89v51rd2"},   {122, 0, 0, "w78e-reset"}};
    QTemporaryDir dir;
    LibraryPath = dir.path().toStdString();
    ASSERT_EQ(AllocBuffers(), 1);
    CurDev.DevFlags = 0xFF00;
    for (const auto& [lang, tag] : {std::pair{1, "en"}, std::pair{2, "ko"}, std::pair{3, "ja"}}) {
        SetLangId(lang);
        for (const auto& c : cases) {
            SubAlgo = static_cast<std::uint8_t>(c.sub);
            CurMfgNo = c.mfg;
            Open(c.algo, [&](QDialog& d) {
                d.adjustSize();
                QApplication::processEvents();
                EXPECT_GE(d.width(), d.sizeHint().width()) << c.name;
                for (QPushButton* b : d.findChildren<QPushButton*>())
                    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&'))) << c.name;
                if (const char* shots = std::getenv("FENNICK_SHOTS"))
                    d.grab().save(QString("%1/mcs51-%2-%3.png").arg(shots, c.name, tag));
                Cancel(d);
            });
        }
    }
    SetLangId(1);
    FreeBuffers();
}

}  // namespace
}  // namespace fennick
