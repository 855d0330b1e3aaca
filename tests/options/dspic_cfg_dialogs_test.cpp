// The dsPIC30F, dsPIC33F and PIC24FxxKA configuration dialogs open from the
// Option command of their records, keep each register's used bits in the
// 16-bit buffer word the records program (low byte first), write nothing on
// Cancel, and the dsPIC30F's boxes choose the areas.
#include "options/forms/dspic_cfg_dialogs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <cstdlib>

#include "algo/pic/dspic30f.h"
#include "algo/pic/dspic33f_pic24ka.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/panels/masked_digit_edit.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class DsPicDialogs : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingFrontend ui;
    void SetUp() override {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetCurrentDevice();
        ResetOptionDialogs();
        RegisterPicOptions();
        svDsPic30Areas.Set(0);
    }
    void TearDown() override {
        ResetOptionDialogs();
        ResetCurrentDevice();
        FreeBuffers();
    }
    // The 16-bit configuration word n as the records read it.
    static std::uint16_t Word(std::uint32_t base, std::uint32_t n) {
        const std::uint32_t at = base + 4 * n;
        const auto v = static_cast<std::uint16_t>(GetBufByte(at) | GetBufByte(at + 1) << 8);
        SetBufPage(0);
        return v;
    }
    static void Fill(std::uint32_t base, std::uint32_t count, std::uint16_t v) {
        for (std::uint32_t n = 0; n < count; ++n) {
            SetBufByte(base + 4 * n, static_cast<std::uint8_t>(v));
            SetBufByte(base + 4 * n + 1, static_cast<std::uint8_t>(v >> 8));
        }
        SetBufPage(0);
    }
    static void Click(QWidget* d, const QString& text) {
        for (auto* b : d->findChildren<QAbstractButton*>())
            if (b->text().remove('&').contains(text) && !qobject_cast<QCheckBox*>(b)) b->click();
    }
    template <typename F>
    bool Open(std::uint32_t algo, F&& f) {
        CurDev.Algo = algo;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<Pic18BitsDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            seen = true;
            f(*d);
        });
        ShowDevOption(static_cast<int>(algo));
        return seen;
    }
    static QString LabelOf(Pic18BitsDialog& d, int n) {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->buddy() == d.Edit(n)) return l->text();
        return {};
    }
};

// dsPIC30F: 16 bits a register; the unused ones show "*", take no key and
// are written 0; a typed bit reaches its word.
TEST_F(DsPicDialogs, DsPic30FWritesSixteenBitWords) {
    Fill(kPic30FCfgBuf, 7, 0xFFFF);
    EXPECT_TRUE(Open(450, [&](Pic18BitsDialog& d) {
        ASSERT_EQ(d.Count(), 7);
        EXPECT_EQ(LabelOf(d, 2), "F8000&4h FBORPOR");
        EXPECT_EQ(d.Edit(0)->text(), "11****11****1111");
        EXPECT_EQ(d.ValueLabel(0)->text(), "C30Fh");
        d.Edit(0)->setCursorPosition(0);
        EXPECT_TRUE(d.Edit(0)->TypeChar('0'));
        EXPECT_EQ(d.ValueLabel(0)->text(), "430Fh");
        Click(&d, "OK");
    }));
    EXPECT_EQ(Word(kPic30FCfgBuf, 0), 0x430F);
    for (std::uint32_t n = 1; n < 7; ++n) EXPECT_EQ(Word(kPic30FCfgBuf, n), DsPic30CfgMasks[n]) << n;
}

// The boxes follow bits 0 and 1 of the areas; EEPROM is greyed for SubAlgo 0
// and its bit written back as it was; Cancel keeps both words and areas.
TEST_F(DsPicDialogs, DsPic30FAreaBoxes) {
    SubAlgo = 0;
    svDsPic30Areas.Set(0x81);
    EXPECT_TRUE(Open(450, [&](Pic18BitsDialog& base) {
        auto& d = dynamic_cast<TFormdsP30Fxxxx&>(base);
        EXPECT_FALSE(d.Eeprom()->isEnabled());
        EXPECT_TRUE(d.Eeprom()->isChecked());
        EXPECT_FALSE(d.UnitId()->isChecked());
        d.UnitId()->setChecked(true);
        Click(&d, "OK");
    }));
    EXPECT_EQ(svDsPic30Areas.Get(), 0x83);

    SubAlgo = 1;
    Fill(kPic30FCfgBuf, 7, 0x1234);
    EXPECT_TRUE(Open(450, [&](Pic18BitsDialog& base) {
        auto& d = dynamic_cast<TFormdsP30Fxxxx&>(base);
        EXPECT_TRUE(d.Eeprom()->isEnabled());
        d.Eeprom()->setChecked(false);
        d.UnitId()->setChecked(false);
        d.Edit(1)->setCursorPosition(0);
        d.Edit(1)->TypeChar('1');
        Click(&d, "Cancel");
    }));
    EXPECT_EQ(svDsPic30Areas.Get(), 0x83);
    for (std::uint32_t n = 0; n < 7; ++n) EXPECT_EQ(Word(kPic30FCfgBuf, n), 0x1234) << n;
}

// dsPIC33F and PIC24FxxKA: the low byte is shown and the word written with a
// zero high byte; Cancel writes nothing.
TEST_F(DsPicDialogs, LowByteFamilies) {
    struct Case {
        std::uint32_t algo, base, count;
        int reg;
        const char* label;
        std::uint16_t mask;
    };
    for (const Case& c : {Case{468, kDsPic33FCfgBuf, 12, 3, "F8000&6h FOSCSEL", 0xFF},
                          Case{471, kPic24KaCfgBuf, 9, 8, "F800&10h FDS", 0xDF}}) {
        SCOPED_TRACE(c.algo);
        Fill(c.base, c.count, 0xAB87);
        EXPECT_TRUE(Open(c.algo, [&](Pic18BitsDialog& d) {
            EXPECT_EQ(d.Count(), static_cast<int>(c.count));
            d.Edit(c.reg)->setCursorPosition(0);
            d.Edit(c.reg)->TypeChar('0');
            Click(&d, "Cancel");
        }));
        for (std::uint32_t n = 0; n < c.count; ++n) EXPECT_EQ(Word(c.base, n), 0xAB87) << n;

        Fill(c.base, c.count, 0x0087);
        EXPECT_TRUE(Open(c.algo, [&](Pic18BitsDialog& d) {
            EXPECT_EQ(LabelOf(d, c.reg), c.label);
            EXPECT_EQ(d.ValueLabel(c.reg)->text().toStdString(), fmt::format("{:04X}h", 0x87 & c.mask));
            d.Edit(c.reg)->setCursorPosition(0);
            EXPECT_TRUE(d.Edit(c.reg)->TypeChar('0'));
            d.Edit(c.reg)->setCursorPosition(1);
            EXPECT_EQ(d.Edit(c.reg)->TypeChar('1'), (c.mask & 0x40) != 0);
            Click(&d, "OK");
        }));
        EXPECT_EQ(Word(c.base, c.reg), 0x47 & c.mask);
        if (c.algo == 471) {
            EXPECT_EQ(Word(c.base, 1), 0x0000);  // no bits
        }
    }
    EXPECT_EQ(Word(kDsPic33FCfgBuf, 0), 0x87 & 0xCF);
}

// Every dialog in English, Korean and Japanese: nothing is cut off
// (FENNICK_SHOTS=<folder> keeps the pictures).
TEST_F(DsPicDialogs, DialogsFitInEachLanguage) {
    Fill(kPic30FCfgBuf, 7, 0xFFFF);
    Fill(kDsPic33FCfgBuf, 12, 0x00FF);
    SubAlgo = 1;
    for (const auto& [lang, tag] : {std::pair{1, "en"}, std::pair{2, "ko"}, std::pair{3, "ja"}}) {
        SetLangId(lang);
        auto check = [&](QDialog& d, const char* name) {
            d.show();
            d.adjustSize();
            QApplication::processEvents();
            EXPECT_GE(d.width(), d.sizeHint().width()) << name;
            for (QWidget* w : d.findChildren<QWidget*>()) {
                if (!w->isVisibleTo(&d) || !(qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w))) continue;
                EXPECT_GE(w->width(), w->sizeHint().width()) << name;
            }
            if (const char* shots = std::getenv("FENNICK_SHOTS"))
                d.grab().save(QString("%1/dspic-%2-%3.png").arg(shots, name, tag));
        };
        check(*MakeDsPic30FDialog(), "30f");
        check(*MakeDsPic33FDialog(), "33f");
        check(*MakePic24KaDialog(), "24ka");
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
