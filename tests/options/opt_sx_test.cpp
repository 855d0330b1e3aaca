// The SX fuse dialog against the buffer: the three digits of each word, a
// typed digit written straight into the buffer, keys that are not hex
// digits, bits above bit 11, closing without typing, and its text in each
// language (FENNICK_SHOTS=<folder> keeps the pictures).
#include "options/forms/opt_sx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "algo/mcu/sx_parallel.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "options/forms/option_form.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class SxFuseDialog : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingFrontend ui;
    void SetUp() override {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetCurrentDevice();
    }
    void TearDown() override {
        ResetCurrentDevice();
        FreeBuffers();
    }
    static void Type(QLineEdit* e, int position, Qt::Key key) {
        e->setFocus();
        e->setCursorPosition(position);
        QTest::keyClick(e, key);
    }
};

TEST_F(SxFuseDialog, DigitsShowAndTypingWritesTheBuffer) {
    SetSxBufferWord(kSxFuseWord, 0x0A5C);
    SetSxBufferWord(kSxFuseXWord, 0xF3E1);  // bits above 11 are not shown
    TFormOptSXxxAC d;
    EXPECT_EQ(d.MaskEditFUSE()->displayText(), "A5C");
    EXPECT_EQ(d.MaskEditFUSEX()->displayText(), "3E1");
    Type(d.MaskEditFUSE(), 0, Qt::Key_B);
    EXPECT_EQ(d.MaskEditFUSE()->displayText(), "B5C");
    EXPECT_EQ(GetBufByte(0x2020), 0x5C);
    EXPECT_EQ(GetBufByte(0x2021), 0x0B);
    // A key that is no hex digit changes no digit, but the word is written
    // again, now without the bits above 11.
    SetBufPage(0);
    SetBufByte(0x2023, 0xF3);
    Type(d.MaskEditFUSEX(), 1, Qt::Key_G);
    EXPECT_EQ(d.MaskEditFUSEX()->displayText(), "3E1");
    EXPECT_EQ(GetBufByte(0x2022), 0xE1);
    EXPECT_EQ(GetBufByte(0x2023), 0x03);
    EXPECT_EQ(TFormOptSXxxAC::ValueOfDigits("1Z3"), 0x103);
    // Zero digits are digits, not blanks.
    SetSxBufferWord(kSxFuseWord, 0x0A0);
    TFormOptSXxxAC zeros;
    EXPECT_EQ(zeros.MaskEditFUSE()->displayText(), "0A0");
    Type(zeros.MaskEditFUSE(), 2, Qt::Key_7);
    EXPECT_EQ(GetBufByte(0x2020), 0xA7);
    EXPECT_EQ(GetBufByte(0x2021), 0x00);
}

// Backspace passes the hex-key filter: the digit it blanks shows as 0 and
// the word written is the one shown.
TEST_F(SxFuseDialog, BackspaceWritesTheDigitsShown) {
    SetSxBufferWord(kSxFuseWord, 0x0A5C);
    TFormOptSXxxAC d;
    Type(d.MaskEditFUSE(), 2, Qt::Key_Backspace);
    const QString shown = d.MaskEditFUSE()->displayText();
    EXPECT_EQ(shown, "A0C");
    EXPECT_EQ(SxBufferWord(kSxFuseWord), TFormOptSXxxAC::ValueOfDigits(shown));
}

TEST_F(SxFuseDialog, ClosingWithoutTypingChangesNothing) {
    SetSxBufferWord(kSxFuseWord, 0xF123);
    SetSxBufferWord(kSxFuseXWord, 0x0456);
    {
        TFormOptSXxxAC d;
        d.show();
        QApplication::processEvents();
        d.close();
    }
    EXPECT_EQ(GetBufByte(0x2020), 0x23);
    EXPECT_EQ(GetBufByte(0x2021), 0xF1);
    EXPECT_EQ(GetBufByte(0x2022), 0x56);
    EXPECT_EQ(GetBufByte(0x2023), 0x04);
}

TEST_F(SxFuseDialog, FitsInEachLanguage) {
    for (const auto& [lang, tag] : {std::pair{1, "en"}, std::pair{2, "ko"}, std::pair{3, "ja"}}) {
        SetLangId(lang);
        TFormOptSXxxAC d;
        d.show();
        d.adjustSize();
        QApplication::processEvents();
        for (QWidget* w : d.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&d)) continue;
            // The edits are as wide as their three widest digits need.
            if (auto* e = qobject_cast<QLineEdit*>(w))
                EXPECT_GT(e->width(), e->fontMetrics().horizontalAdvance("DDD")) << w->objectName().toStdString();
            else
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        }
        if (const char* shots = std::getenv("FENNICK_SHOTS")) d.grab().save(QString("%1/sx-fuse-%2.png").arg(shots, tag));
    }
    SetLangId(1);
}

TEST(SxFuseRegistration, TheRecordOpensTheDialog) {
    ResetOptionDialogs();
    RegisterSxOptions();
    EXPECT_EQ(OptionShowName(kAlgoSx), "ShowOptSXxxAC");
    ResetOptionDialogs();
}

}  // namespace
}  // namespace fennick
