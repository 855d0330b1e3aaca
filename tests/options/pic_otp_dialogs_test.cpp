// The PIC12C5xx, PIC16C7xx and PIC17C4x option dialogs: what each shows of
// the buffer's configuration word, what OK writes back (bits no control
// names keep their value), the ID kept as its bytes, Cancel storing
// nothing, and the Option command of their algorithms opening them. With
// FENNICK_SHOTS set each dialog is saved there in the three languages.
#include "options/forms/pic_otp_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>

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
#include "support_qt/caption_fit.h"

namespace fennick {
namespace {

class PicOtpDialogs : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingFrontend ui;
    void SetUp() override {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetCurrentDevice();
        ResetOptionDialogs();
        RegisterPicOptions();
        svPic12CalWord.Set(0);
    }
    void TearDown() override {
        ResetOptionDialogs();
        ResetCurrentDevice();
        FreeBuffers();
    }
    static std::uint16_t Word(std::uint32_t w) {
        return static_cast<std::uint16_t>(GetBufByte(2 * w) | GetBufByte(2 * w + 1) << 8);
    }
    static void SetWord(std::uint32_t w, std::uint16_t v) {
        SetBufByte(2 * w, static_cast<std::uint8_t>(v));
        SetBufByte(2 * w + 1, static_cast<std::uint8_t>(v >> 8));
    }
    // Every visible caption fits its control in each language; with
    // FENNICK_SHOTS set the dialog is saved there in each.
    static void Shot(QWidget& w, const char* name) {
        const char* shots = std::getenv("FENNICK_SHOTS");
        for (int lang : {1, 2, 3}) {
            SCOPED_TRACE(lang);
            SetLangId(lang);
            w.adjustSize();
            QApplication::processEvents();
            test::ExpectCaptionsFit(w);
            if (shots) w.grab().save(QString("%1/%2-lang%3.png").arg(shots).arg(name).arg(lang));
        }
        SetLangId(1);
    }
};

using G = Pic12C5xxDialog;

TEST_F(PicOtpDialogs, Pic12C5xxShowsAndKeepsTheWordOfItsVariant) {
    // SubAlgo 12 (configuration at 7FFh): EXTRC, WDT on, unprotected, MCLR
    // internal, 8 MHz.
    SetWord(0x7FF, 0x002F);
    G d(12, 0);
    EXPECT_EQ(d.Choice(G::Fosc)->checkedId(), 3);
    EXPECT_EQ(d.Choice(G::Fosc)->button(3)->text(), "EXTRC oscillator");
    EXPECT_EQ(d.Choice(G::Wdte)->checkedId(), 1);
    EXPECT_EQ(d.Choice(G::Cp)->checkedId(), 1);
    EXPECT_EQ(d.Choice(G::Mclr)->checkedId(), 0);
    EXPECT_EQ(d.Choice(G::Iofscs)->checkedId(), 1);
    EXPECT_TRUE(d.Box(G::Porls)->isHidden());
    EXPECT_TRUE(d.Box(G::Mcpu)->isHidden());
    SetWord(0x7FF, 0x0000);  // OK stores what the dialog shows
    d.Store();
    EXPECT_EQ(Word(0x7FF), 0x002F);
}

TEST_F(PicOtpDialogs, Pic12C5xxSubAlgo10KeepsFoscAndMapsIofscsAndMcpu) {
    SetWord(0x1FF, 0x0FE3);
    G d(10, 0);
    EXPECT_FALSE(d.Box(G::Fosc)->isEnabled());
    d.Choice(G::Iofscs)->button(0)->setChecked(true);
    d.Choice(G::Mcpu)->button(0)->setChecked(true);
    d.Choice(G::Cp)->button(0)->setChecked(true);
    d.Store();
    EXPECT_EQ(Word(0x1FF), 0x0FE3 & ~0x0B);  // bits 0, 1 and 3 cleared, FOSC bits untouched
}

TEST_F(PicOtpDialogs, Pic12C5xxIdIsKeptAsItsBytes) {
    for (std::uint32_t i = 0; i < 4; ++i) SetWord(0x200 + i, static_cast<std::uint16_t>(0xFF0 | i));
    G d(0, 0);
    EXPECT_EQ(d.Id()->Value(), 0x0123u);
    d.Id()->Text()->setCursorPosition(0);
    d.Id()->TypeText('A');
    d.Id()->TypeText('B');
    EXPECT_EQ(d.Id()->Value(), 0x4142u);
    d.Store();
    const std::uint16_t want[] = {4, 1, 4, 2};
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Word(0x200 + i), want[i]);
    EXPECT_EQ(OptBuf8[0], 0x41);
    EXPECT_EQ(OptBuf8[1], 0x42);
    // A zero first byte keeps the second.
    G z(0, 0);
    z.Id()->SetValue(0x0042);
    z.Store();
    EXPECT_EQ(Word(0x202), 4);
    EXPECT_EQ(Word(0x203), 2);
}

TEST_F(PicOtpDialogs, Pic12C5xxCalibrationOption) {
    G off(2, 0);
    EXPECT_FALSE(off.CalWord()->isEnabled());  // not a part whose Program keeps it
    G d(2, 1);
    ASSERT_TRUE(d.CalWord()->isEnabled());
    EXPECT_FALSE(d.BufferAddr()->isEnabled());
    d.CalWord()->setChecked(true);
    EXPECT_TRUE(d.BufferAddr()->isEnabled());
    d.BufferAddr()->setText("3ff");
    d.Store();
    EXPECT_EQ(OptBuf16[64], 0x03FF);
    EXPECT_EQ(svPic12CalWord.Get(), 1);
}

TEST_F(PicOtpDialogs, CancelStoresNothing) {
    SetWord(0x3FF, 0x0015);
    SetWord(0x2007, 0x3FFF);
    SetBufPage(0);
    OptBuf8[0] = OptBuf8[1] = 0x77;
    struct Case {
        int algo;
        std::function<void(QDialog*)> edit;
    } cases[] = {
        {114,
         [](QDialog* q) {
             auto* d = dynamic_cast<G*>(q);
             ASSERT_NE(d, nullptr);
             d->Choice(G::Cp)->button(1)->setChecked(true);
             d->Id()->TypeText('Z');
             d->CalWord()->setChecked(true);
         }},
        {336,
         [](QDialog* q) {
             auto* d = dynamic_cast<Pic16C7xxDialog*>(q);
             ASSERT_NE(d, nullptr);
             d->Combo(Pic16C7xxDialog::Cp)->setCurrentIndex(0);
             d->Id()->TypeText('Z');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algo);
        CurDev.Algo = static_cast<std::uint32_t>(c.algo);
        SubAlgo = 0;
        SubAlgo1 = 0;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            c.edit(d);
            d->reject();
        });
        EXPECT_EQ(ShowDevOption(c.algo), 1);
        EXPECT_EQ(Word(0x3FF), 0x0015);
        EXPECT_EQ(Word(0x2007), 0x3FFF);
        EXPECT_EQ(OptBuf8[0], 0x77);
        EXPECT_EQ(svPic12CalWord.Get(), 0);
    }
}

TEST_F(PicOtpDialogs, Pic16C7xxListsAndWord) {
    SetWord(0x2007, 0x3FFF);
    Pic16C7xxDialog d;
    using L = Pic16C7xxDialog;
    EXPECT_EQ(d.Combo(L::Fosc)->currentText(), "ER oscillator, CLKOUT funciont on RA6/OSC2/CLKOUT pin");
    for (auto l : {L::Wdten, L::Pwrten, L::Mclren, L::Boren}) EXPECT_EQ(d.Combo(l)->currentIndex(), 1);
    EXPECT_EQ(d.Combo(L::Borv)->currentText(), "Vbor set to 2.5V.");
    EXPECT_EQ(d.Combo(L::Cp)->currentText(), "Program memory code protection off.");
    d.Store();
    EXPECT_EQ(Word(0x2007), 0x3F7F);
    // Bit 8 clear, bit 12 set: protected, and OK clears all four bits.
    SetWord(0x2007, 0x3EFF);
    Pic16C7xxDialog p;
    EXPECT_EQ(p.Combo(L::Cp)->currentText(), "All of program memory code protected.");
    p.Store();
    EXPECT_EQ(Word(0x2007) & 0x3300, 0);
}

TEST_F(PicOtpDialogs, Pic17C4xProcessorModeAndBrownOut) {
    using L = Pic17C4xDialog;
    auto put = [](std::uint16_t w) {
        SetBufByte(kPic17CfgByte, static_cast<std::uint8_t>(w));
        SetBufByte(kPic17CfgByte + 1, static_cast<std::uint8_t>(w >> 8));
    };
    auto get = [] {
        return static_cast<std::uint16_t>(GetBufByte(kPic17CfgByte) | GetBufByte(kPic17CfgByte + 1) << 8);
    };
    put(0x8050);
    EXPECT_EQ(L(0).Combo(L::Pm)->currentText(), "Microprocessor mode");
    put(0x8000);
    L cp(0);
    EXPECT_EQ(cp.Combo(L::Pm)->currentText(), "Code protected microcontroller mode");
    cp.Store();
    EXPECT_EQ(get() & 0x8000, 0);
    put(0x4000);
    L two(2);
    EXPECT_FALSE(two.Combo(L::Boden)->isHidden());
    EXPECT_EQ(two.Combo(L::Boden)->currentText(), "Browm-out Detect Circuitry enabled.");
    EXPECT_EQ(two.Combo(L::Wdtps)->itemText(3), "WDT enabled, postscaler = 1");
    L other(0);
    EXPECT_TRUE(other.Combo(L::Boden)->isHidden());
    other.Store();
    EXPECT_EQ(get() & 0x4000, 0x4000);
}

// The Option command of each algorithm opens its dialog; the pictures.
TEST_F(PicOtpDialogs, OptionCommandOpensEachDialog) {
    struct Case {
        int algo;
        int subAlgo;
        const char* shot;
    } cases[] = {{114, 0, "pic12c5xx"}, {114, 12, "pic12c5xx-sub12"}, {336, 0, "pic16c7xx"}, {113, 2, "pic17c4x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algo);
        CurDev.Algo = static_cast<std::uint32_t>(c.algo);
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            EXPECT_EQ(d->windowTitle(), "Option");
            Shot(*d, c.shot);
            d->reject();
        });
        EXPECT_EQ(ShowDevOption(c.algo), 1);
        EXPECT_TRUE(seen);
    }
}

// A PIC12C5xx variant past the table opens no dialog and touches no word.
TEST_F(PicOtpDialogs, Pic12C5xxVariantPastTheTableIsRefused) {
    CurDev.Algo = 114;
    SubAlgo = 15;
    SetWord(0x3FF, 0x0123);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* d = QApplication::activeModalWidget()) {
            opened = true;
            d->close();
        }
    });
    EXPECT_EQ(ShowDevOption(114), 0);
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(Word(0x3FF), 0x0123);
}

}  // namespace
}  // namespace fennick
