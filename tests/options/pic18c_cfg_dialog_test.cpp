// The PIC18Cxxx configuration dialog against the buffer it edits: lists
// loaded from their bits, the three layouts, what OK writes (and Cancel
// does not), and the ID nibbles kept as the model while text is typed.
#include "options/forms/pic18_cfg_dialogs.h"
#include "options/forms/pic18c_cfg_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/panels/masked_digit_edit.h"
#include "options/panels/opt_y3_main.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

using L = Pic18CCfgDialog::List;
constexpr std::uint32_t kCfg = 0x300000, kId = 0x200000;

class Pic18CDialog : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingFrontend ui;
    void SetUp() override {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        for (std::uint32_t n = 0; n < 7; ++n) SetBufByte(kCfg + n, 0xFF);
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kId + i, 0xF0 | i);
        SetBufPage(0);
        SubAlgo1 = 0;
    }
    void TearDown() override {
        FreeBuffers();
        SubAlgo = SubAlgo1 = 0;
        ResetOptionDialogs();
        ResetY3Families();
    }
    static void Shot(QWidget& w, const std::string& name) {
        QApplication::processEvents();
        if (const char* d = std::getenv("FENNICK_SHOTS")) w.grab().save(QString(d) + "/" + name.c_str() + ".png");
    }
};

// SubAlgo 0 with byte 1 = 26h: FOSC shows the PLL oscillator (index 6) and
// OSCSEN "disabled" (bit 5 set); CP set to "off" writes FFh into byte 0
// whatever its other bits were, and OK clears and sets only the listed bits.
TEST_F(Pic18CDialog, ListsFollowTheirBitsAndOkWritesThem) {
    SetBufByte(kCfg + 0, 0x5A);
    SetBufByte(kCfg + 1, 0x26);
    SetBufByte(kCfg + 3, 0x0B);  // WDTPS 101, WDTEN 1
    Pic18CCfgDialog d(0);
    EXPECT_EQ(d.ComboBox(L::FOSC)->currentIndex(), 6);
    EXPECT_EQ(d.ComboBox(L::FOSC)->currentText(), "HS oscillator with PLL enabled/Clock frequency = (4XFosc)");
    EXPECT_EQ(d.ComboBox(L::OSCSEN)->currentIndex(), 1);
    EXPECT_EQ(d.ComboBox(L::CP)->currentIndex(), 0);  // bit 0 of 5Ah
    EXPECT_EQ(d.ComboBox(L::WDTPS)->currentIndex(), 5);
    EXPECT_TRUE(d.IdTabShown());
    EXPECT_FALSE(d.Shown(L::BW));
    EXPECT_FALSE(d.Shown(L::BKBUG));
    EXPECT_FALSE(d.Shown(L::LVP));
    d.ComboBox(L::CP)->setCurrentIndex(1);
    d.ComboBox(L::FOSC)->setCurrentIndex(2);
    d.ComboBox(L::WDTEN)->setCurrentIndex(0);
    d.Store();
    EXPECT_EQ(GetBufByte(kCfg + 0), 0xFF);
    EXPECT_EQ(GetBufByte(kCfg + 1), 0x22);  // 26h AND D8h, OSCSEN 1, FOSC 2
    EXPECT_EQ(GetBufByte(kCfg + 3), 0x0A);
    EXPECT_EQ(GetBufByte(kCfg + 2), 0xFF);  // every list of byte 2 showed its bits
    EXPECT_EQ(GetBufByte(kCfg + 4), 0xFF);  // a byte without lists is not touched
}

// SubAlgo 2 shows five lists and no ID tab; OK leaves byte 0 and the IDs as
// they were. SubAlgo 1 hides CCP2MX and leaves byte 5 alone.
TEST_F(Pic18CDialog, LayoutsBySubAlgo) {
    SetBufByte(kCfg + 0, 0x12);
    Pic18CCfgDialog two(2);
    int shown = 0;
    for (int l = 0; l < Pic18CCfgDialog::kLists; ++l) shown += two.Shown(static_cast<L>(l)) ? 1 : 0;
    EXPECT_EQ(shown, 5);
    for (L l : {L::FOSC, L::PWRTEN, L::WDTPS, L::WDTEN, L::STVREN}) EXPECT_TRUE(two.Shown(l));
    EXPECT_FALSE(two.IdTabShown());
    EXPECT_EQ(two.PageControl()->count(), 1);
    // Four oscillators, read from the bits 1:0 that OK writes, so that a
    // blank part shows one and a choice shows again next time.
    EXPECT_EQ(two.ComboBox(L::FOSC)->count(), 4);
    EXPECT_EQ(two.ComboBox(L::FOSC)->currentIndex(), 3);
    two.ComboBox(L::FOSC)->setCurrentIndex(1);
    two.Store();
    EXPECT_EQ(Pic18CCfgDialog(2).ComboBox(L::FOSC)->currentIndex(), 1);
    EXPECT_EQ(GetBufByte(kCfg + 0), 0x12);
    EXPECT_EQ(GetBufByte(kCfg + 1), 0xFD);
    EXPECT_EQ(GetBufByte(kCfg + 2), 0xFF);  // BW kept as loaded (bit 6)
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(kId + i), 0xF0 | i);

    SetBufByte(kCfg + 5, 0xFE);
    Pic18CCfgDialog one(1);
    EXPECT_FALSE(one.Shown(L::CCP2MX));
    one.Store();
    EXPECT_EQ(GetBufByte(kCfg + 5), 0xFE);
}

// Typing 1 into ID0 and 4 into ID1 makes the first character "A"; typing
// "ABCD" as text fills the nibbles 1,4,2,4,3,4,4,4; nibbles that make no
// printable character stay as they are while other characters are typed,
// and OK keeps the high nibble of each ID byte.
TEST_F(Pic18CDialog, IdNibblesAndTextStayInStep) {
    Pic18CCfgDialog d(0);
    EXPECT_EQ(d.IdText()->Text()->text(), ".2Tv");  // characters 10h, 32h, 54h, 76h
    d.EditId(0)->setCursorPosition(0);
    d.EditId(0)->TypeChar('1');
    d.EditId(1)->setCursorPosition(0);
    d.EditId(1)->TypeChar('4');
    EXPECT_EQ(d.IdText()->Text()->text().at(0), QChar('A'));
    d.IdText()->Text()->setCursorPosition(0);
    for (QChar c : QString("ABCD")) d.IdText()->TypeText(c);
    const int want[] = {1, 4, 2, 4, 3, 4, 4, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.EditId(i)->Value(), static_cast<std::uint32_t>(want[i])) << i;
    d.Store();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(kId + static_cast<std::uint32_t>(i)), 0xF0 | want[i]);

    // An unprintable pair (nibbles 0 and 0) survives typing elsewhere.
    for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kId + i, 0xF0);
    Pic18CCfgDialog e(0);
    e.IdText()->Text()->setCursorPosition(1);
    e.IdText()->TypeText('Z');
    e.Store();
    EXPECT_EQ(GetBufByte(kId + 0), 0xF0);
    EXPECT_EQ(GetBufByte(kId + 1), 0xF0);
    EXPECT_EQ(GetBufByte(kId + 2), 0xFA);
    EXPECT_EQ(GetBufByte(kId + 3), 0xF5);
}

// The Option command of algorithm 335 opens the dialog; Cancel writes
// nothing. SubAlgo1 1 goes to the PIC18Fxx20 dialog, "not available" while
// that is absent; an unknown layout is refused.
TEST_F(Pic18CDialog, TheShowFunctionOpensItAndCancelChangesNothing) {
    RegisterPicOptions();
    CurDev.Algo = 335;
    SubAlgo = 0;
    EXPECT_EQ(OptionShowName(335), "ShowOptP18Cx");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<Pic18CCfgDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen = true;
        d->ComboBox(L::CP)->setCurrentIndex(0);
        d->ComboBox(L::FOSC)->setCurrentIndex(0);
        d->reject();
    });
    EXPECT_EQ(ShowDevOption(335), 1);
    EXPECT_TRUE(seen);
    EXPECT_EQ(BufPage, 0);  // the buffer window went back to the first page
    EXPECT_EQ(GetBufByte(kCfg + 0), 0xFF);
    EXPECT_EQ(GetBufByte(kCfg + 1), 0xFF);

    // The Fxx20 layout is the PIC18Fxx20 dialog's.
    SubAlgo1 = 1;
    EXPECT_NE(dynamic_cast<Pic18Fxx20Dialog*>(MakeOptP18CxDialog().get()), nullptr);
    SubAlgo1 = 0;
    SubAlgo = 3;
    EXPECT_EQ(MakeOptP18CxDialog(), nullptr);
    EXPECT_TRUE(ui.LogHas("Wrong SubAlgo!"));
}

// Every label and list text fits in English, Korean and Japanese (saved for
// a look with FENNICK_SHOTS).
TEST_F(Pic18CDialog, TextsFitInEachLanguage) {
    for (int lang : {1, 2, 3}) {
        SetLangId(lang);
        for (int sub : {0, 2}) {
            Pic18CCfgDialog d(sub);
            d.show();
            d.adjustSize();
            QApplication::processEvents();
            for (QComboBox* c : d.findChildren<QComboBox*>()) {
                if (!c->isVisible()) continue;
                EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(c->currentText())) << c->objectName().toStdString();
            }
            Shot(d, "pic18c-sub" + std::to_string(sub) + "-lang" + std::to_string(lang));
            if (sub == 0) {
                d.PageControl()->setCurrentIndex(1);
                Shot(d, "pic18c-id-lang" + std::to_string(lang));
            }
        }
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
