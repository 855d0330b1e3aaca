// The PIC18 configuration dialogs: the bit-string dialog opens from the
// Option command of its families and writes the used bits of each register
// and the ID bytes, Cancel writes nothing, and the PIC18Fxx20 dialog packs
// its lists and boxes into the bytes its bit table shows.
#include "options/forms/pic18_cfg_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>

#include "algo/pic/pic18f_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/panels/masked_digit_edit.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class Pic18Dialogs : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingFrontend ui;
    void SetUp() override {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetCurrentDevice();
        ResetOptionDialogs();
        RegisterPicOptions();
    }
    void TearDown() override {
        ResetOptionDialogs();
        ResetCurrentDevice();
        FreeBuffers();
    }
    static void Fill(std::uint32_t at, int n, std::uint8_t v) {
        for (int i = 0; i < n; ++i) SetBufByte(at + static_cast<std::uint32_t>(i), v);
        SetBufPage(0);
    }
    static void Click(QWidget* d, const QString& text) {
        for (auto* b : d->findChildren<QAbstractButton*>())
            if (b->text().remove('&').contains(text)) b->click();
    }
    // Opens the dialog of the algorithm by its Option command and hands it
    // to the test while it is shown.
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
};

TEST(Pic18Texts, BitStringsWithUnusedBitsAsX) {
    EXPECT_EQ(CfgBitsText(0xFF, 0x27, 8), "xx1x x111");
    EXPECT_EQ(CfgBitsText(0x00, 0x00, 8), "xxxx xxxx");
    EXPECT_EQ(CfgBitsText(0x0087, 0xFFFF, 16), "0000 0000 1000 0111");
    EXPECT_EQ(CfgBitsValue("xx1x x111", 8), 0x27u);
    EXPECT_EQ(CfgBitsValue("0000 0000 1000 0111", 16), 0x87u);
}

// Algorithm 350, SubAlgo 0: byte 300001h FFh shows under mask 27h and is
// written 27h; a register without bits takes no key and is written 00h;
// the ID bytes change only where typed.
TEST_F(Pic18Dialogs, OkWritesTheUsedBitsAndTheIdBytes) {
    SubAlgo = 0;
    Fill(kPic18CfgAddr, 14, 0xFF);
    const std::uint8_t ids[8] = {0x00, 0x07, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46};
    for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, ids[i]);
    SetBufPage(0);
    EXPECT_TRUE(Open(350, [&](Pic18BitsDialog& d) {
        EXPECT_EQ(d.Count(), 14);
        EXPECT_EQ(d.Edit(1)->text(), "**1**111");
        EXPECT_EQ(d.ValueLabel(1)->text(), "27h");
        d.Edit(0)->setCursorPosition(0);
        EXPECT_FALSE(d.Edit(0)->TypeChar('1'));
        d.Edit(8)->setCursorPosition(6);
        EXPECT_TRUE(d.Edit(8)->TypeChar('0'));  // CP1
        EXPECT_EQ(d.ValueLabel(8)->text(), "01h");
        // One identifier of the eight bytes: its text and its hexadecimal pairs.
        EXPECT_EQ(d.Id()->Text()->text(), "..ABCDEF");
        EXPECT_EQ(d.Id()->Hex()->text(), "0007414243444546");
        d.Id()->Text()->setCursorPosition(3);
        EXPECT_TRUE(d.Id()->TypeText('Z'));
        d.Id()->Hex()->setCursorPosition(12);  // byte 6
        EXPECT_TRUE(d.Id()->Hex()->TypeChar('6'));
        EXPECT_TRUE(d.Id()->Hex()->TypeChar('1'));
        EXPECT_EQ(d.Id()->Text()->text(), "..AZCDaF");
        auto* ok = d.findChild<QAbstractButton*>("BitBtnOk");
        ASSERT_NE(ok, nullptr);
        ok->click();
    }));
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 0), 0x00);
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 1), 0x27);
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 8), 0x01);
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 13), 0x40);
    const std::uint8_t after[8] = {0x00, 0x07, 0x41, 0x5A, 0x43, 0x44, 0x61, 0x46};
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(kPic18IdAddr + i), after[i]) << i;
}

TEST_F(Pic18Dialogs, CancelWritesNothing) {
    SubAlgo = 4;
    Fill(kPic18CfgAddr, 14, 0xFF);
    Fill(kPic18IdAddr, 8, 0x33);
    EXPECT_TRUE(Open(421, [&](Pic18BitsDialog& d) {
        d.Edit(1)->setCursorPosition(0);
        d.Edit(1)->TypeChar('0');
        d.Id()->Text()->setCursorPosition(4);
        d.Id()->TypeText('Q');
        auto* cancel = d.findChild<QAbstractButton*>("BitBtn2");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    }));
    for (std::uint32_t i = 0; i < 14; ++i) EXPECT_EQ(GetBufByte(kPic18CfgAddr + i), 0xFF) << i;
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(kPic18IdAddr + i), 0x33) << i;
}

// 421 with SubAlgo 17 or 18 greys registers 0, 4 and 7; a 350 row past the
// table does not open; 451 edits its eight bytes behind program memory and
// has no ID group.
TEST_F(Pic18Dialogs, VariantsOfTheRows) {
    SubAlgo = 18;
    EXPECT_TRUE(Open(421, [&](Pic18BitsDialog& d) {
        for (int n : {0, 4, 7}) EXPECT_FALSE(d.Edit(n)->isEnabled()) << n;
        EXPECT_TRUE(d.Edit(1)->isEnabled());
        Click(&d, "Cancel");
    }));
    SubAlgo = 9;
    CurDev.Algo = 350;
    EXPECT_EQ(MakePic18FxxxxDialog(), nullptr);
    EXPECT_EQ(ShowDevOption(350), 0);
    EXPECT_TRUE(ui.LogHas("Wrong setting!"));

    SubAlgo = 0;
    SubAlgo1 = 1;
    Fill(0x7FF8, 8, 0xFF);
    EXPECT_TRUE(Open(451, [&](Pic18BitsDialog& d) {
        EXPECT_EQ(d.Count(), 8);
        EXPECT_FALSE(d.findChild<QWidget*>("GroupBoxID")->isVisibleTo(&d));
        EXPECT_EQ(d.ValueLabel(0)->text(), "E1h");
        Click(&d, "OK");
    }));
    const std::uint8_t want[8] = {0xE1, 0x04, 0xC7, 0x0F, 0x00, 0x01, 0x00, 0x00};
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(0x7FF8 + i), want[i]) << i;
}

class Pic18Fxx20 : public Pic18Dialogs {};

TEST_F(Pic18Fxx20, ListsAndBoxesPackIntoTheTable) {
    Fill(kPic18CfgAddr, 14, 0xFF);
    SetBufByte(kPic18CfgAddr + 4, 0x83);
    SetBufByte(kPic18CfgAddr + 8, 0xF0);
    SetBufPage(0);
    CurDev.DevFlags = 0x200;
    Pic18Fxx20Dialog d;
    EXPECT_EQ(d.Combo(Pic18Fxx20Dialog::WAIT)->currentText(), "Wait selection unavailable");
    EXPECT_EQ(d.Combo(Pic18Fxx20Dialog::PM)->currentText(), "Microcontroller mode");
    for (int n = 0; n < 4; ++n) EXPECT_TRUE(d.Block(0, n)->isChecked()) << n;
    for (int n = 4; n < 8; ++n) EXPECT_FALSE(d.Block(0, n)->isEnabled()) << n;
    EXPECT_FALSE(d.Combo(Pic18Fxx20Dialog::T1OSCMX)->isEnabled());
    d.Combo(Pic18Fxx20Dialog::PM)->setCurrentIndex(0);
    EXPECT_TRUE(d.Table()->toPlainText().contains("300004h:1000 0000"));
    d.Block(0, 0)->setChecked(false);
    EXPECT_TRUE(d.Table()->toPlainText().contains("300008h:1111 0001"));
    d.Store();
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 4), 0x80);
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 8), 0xF1);  // bits 4-7 as loaded
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 3), 0xFF);
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 6), 0xFF);
}

// The PIC18Fxx20 ID: eight two-digit byte edits and the text of all eight;
// a key changes only the byte it types over (an unprintable byte shows "."
// and stays), OK stores the eight bytes and Cancel nothing.
TEST_F(Pic18Fxx20, TheEightIdBytesEditAsOne) {
    Fill(kPic18CfgAddr, 14, 0xFF);
    const std::uint8_t ids[8] = {0x00, 0x07, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46};
    for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, ids[i]);
    SetBufPage(0);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Pic18Fxx20Dialog d;
        EXPECT_EQ(d.Id()->Text()->text(), "..ABCDEF");
        EXPECT_EQ(d.EditId(7)->text(), "46");
        d.EditId(5)->setCursorPosition(0);
        EXPECT_TRUE(d.EditId(5)->TypeChar('4'));
        EXPECT_TRUE(d.EditId(5)->TypeChar('1'));
        EXPECT_EQ(d.Id()->Text()->text(), "..ABCAEF");
        d.Id()->Text()->setCursorPosition(6);
        EXPECT_TRUE(d.Id()->TypeText('z'));
        EXPECT_EQ(d.EditId(6)->text(), "7A");
        EXPECT_EQ(d.EditId(1)->text(), "07");
        auto* button = d.findChild<QAbstractButton*>(ok ? "BitBtnOk" : "BitBtnCancel");
        ASSERT_NE(button, nullptr);
        button->click();
        const std::uint8_t stored[8] = {0x00, 0x07, 0x41, 0x42, 0x43, 0x41, 0x7A, 0x46};
        for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(kPic18IdAddr + i), ok ? stored[i] : ids[i]) << i;
    }
}

// Every dialog in English, Korean and Japanese: nothing is cut off
// (FENNICK_SHOTS=<folder> keeps the pictures).
TEST_F(Pic18Dialogs, DialogsFitInEachLanguage) {
    Fill(kPic18CfgAddr, 14, 0xFF);
    for (const auto& [lang, tag] : {std::pair{1, "en"}, std::pair{2, "ko"}, std::pair{3, "ja"}}) {
        SetLangId(lang);
        auto check = [&](QDialog& d, const char* name) {
            d.show();
            d.adjustSize();
            QApplication::processEvents();
            EXPECT_GE(d.width(), d.sizeHint().width()) << name;
            for (QLabel* l : d.findChildren<QLabel*>()) {
                if (!l->isVisibleTo(&d)) continue;
                EXPECT_GE(l->width(), l->sizeHint().width()) << name << l->text().toStdString();
            }
            if (const char* shots = std::getenv("FENNICK_SHOTS"))
                d.grab().save(QString("%1/pic18-%2-%3.png").arg(shots, name, tag));
        };
        SubAlgo = 4;
        CurDev.Algo = 421;
        check(*MakePic18FxxxxDialog(), "p18fxxxx");
        SubAlgo = 0;
        SubAlgo1 = 0;
        CurDev.Algo = 451;
        check(*MakePic18F24J10Dialog(), "p18f24j10");
        CurDev.DevFlags = 0x400;
        Pic18Fxx20Dialog d;
        check(d, "p18fxx20");
        d.findChild<QTabWidget*>()->setCurrentIndex(2);  // the ID
        check(d, "p18fxx20-id");
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
