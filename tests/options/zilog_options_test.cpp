// The Zilog option dialogs as the Option command opens them: the rows each
// record shows, the value line, what OK stores (the rows' bits alone) and
// that Cancel stores nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "algo/mcu/z86e.h"
#include "algo/mcu/z8f_debug.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "core/sv_fields_zilog.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class ZilogOptions : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        ResetOptionDialogs();
        RegisterZilogOptions();
    }
    void TearDown() override {
        SubAlgo = 0;
        ResetOptionDialogs();
    }
    void Open(int algo, const std::function<void(OptionForm&)>& act) {
        CurDev.Algo = static_cast<std::uint32_t>(algo);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<OptionForm*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
            if (d->isVisible()) d->reject();
        });
        EXPECT_EQ(ShowDevOption(algo), 1) << algo;
        EXPECT_TRUE(seen) << algo;
    }
    test::RecordingFrontend ui;
};

QComboBox* List(QDialog& d, const char* label) {
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->text() == label && l->buddy()) return qobject_cast<QComboBox*>(l->buddy());
    ADD_FAILURE() << "no row " << label;
    return nullptr;
}
std::string Preview(OptionForm& f) { return f.PreviewLabel() ? f.PreviewLabel()->text().toStdString() : ""; }

// Record 162 with the byte 0: every row "[0] Programed", the value 11000001
// (C1h); "[B1] RAM Protect" erased makes it C3h, and OK stores bit 1 alone.
TEST_F(ZilogOptions, Z86E40ValueLineAndStore) {
    svZ86E40Opt.Set(0x00);
    Open(kAlgoZ86E40, [](OptionForm& f) {
        EXPECT_EQ(List(f, "[B3] Auto Latches Disable")->currentText().toStdString(), "[0] Programed");
        EXPECT_EQ(Preview(f), "Option value : 11000001(C1h)");
        List(f, "[B1] RAM Protect")->setCurrentIndex(1);
        EXPECT_EQ(Preview(f), "Option value : 11000011(C3h)");
        f.OkButton()->click();
    });
    EXPECT_EQ(svZ86E40Opt.Get(), 0x02);
}

// OK keeps only the rows' bits: record 160 with F8h stores 00h; the size row
// of 163 takes bits 2..1; 161 with SubAlgo 1 shows one row and keeps bits 0-3.
TEST_F(ZilogOptions, OkStoresTheRowsBitsAlone) {
    svZ86E02Opt.Set(0xF8);
    Open(kAlgoZ86E02, [](OptionForm& f) { f.OkButton()->click(); });
    EXPECT_EQ(svZ86E02Opt.Get(), 0x00);
    svZ86E63Opt.Set(0xF0);
    Open(kAlgoZ86E63, [](OptionForm& f) {
        EXPECT_EQ(List(f, "EPROM Size")->currentText().toStdString(), "32K");
        List(f, "EPROM Size")->setCurrentIndex(3);
        EXPECT_EQ(List(f, "EPROM Size")->currentText().toStdString(), "4K ");
        f.OkButton()->click();
    });
    EXPECT_EQ(svZ86E63Opt.Get(), 0x06);
    SubAlgo = 1;
    svZ86E08Opt.Set(0xFA);
    Open(kAlgoZ86E08, [](OptionForm& f) {
        EXPECT_EQ(f.findChildren<QComboBox*>().size(), 1);
        List(f, "Low Noise")->setCurrentIndex(1);
        f.OkButton()->click();
    });
    EXPECT_EQ(svZ86E08Opt.Get(), 0x0B);
    Open(kAlgoZ86E21, [](OptionForm& f) { EXPECT_EQ(Preview(f), ""); });
}

// In the engineering mode record 161 shows bits 3 to 0 in every layout:
// with SubAlgo 1 ("Low Noise" alone) bits 3 to 1 are the stored byte's.
TEST_F(ZilogOptions, Z86E08ValueLineShowsFourBits) {
    svWindowFlags.Set(static_cast<std::uint32_t>(kEngMarker) << 8);
    SubAlgo = 1;
    svZ86E08Opt.Set(0x0A);
    Open(kAlgoZ86E08, [](OptionForm& f) {
        EXPECT_EQ(Preview(f), "Option value : 1010");
        List(f, "Low Noise")->setCurrentIndex(1);
        EXPECT_EQ(Preview(f), "Option value : 1011");
    });
    SubAlgo = 0;
    Open(kAlgoZ86E08, [](OptionForm& f) { EXPECT_EQ(Preview(f), "Option value : 1010"); });
    svWindowFlags.Set(0);
}

// Cancel after changing every row stores nothing, in each layout.
TEST_F(ZilogOptions, CancelChangesNothing) {
    const SvField<std::uint8_t> bytes[] = {svZ86E02Opt, svZ86E08Opt, svZ86E44Opt, svZ86E21,
                                           svZ86E40Opt, svZ86E30Opt, svZ86E63Opt};
    for (const auto& b : bytes) b.Set(0x5A);
    for (int algo : {160, 161, 162, 163, 164, 165, 166}) {
        Open(algo, [](OptionForm& f) {
            for (QComboBox* l : f.findChildren<QComboBox*>()) l->setCurrentIndex((l->currentIndex() + 1) % l->count());
            f.CancelButton()->click();
        });
        for (const auto& b : bytes) EXPECT_EQ(b.Get(), 0x5A) << algo;
    }
}

// The Z8F option byte in buffer byte 0: 00h opens with only the reserved
// rows "Disabled [1]", OK writes 32h and sets byte 1 to FFh; Cancel leaves
// both bytes as they were.
TEST_F(ZilogOptions, Z8fOptionByteInTheBuffer) {
    QTemporaryDir dir;
    LibraryPath = dir.path().toStdString();
    ASSERT_EQ(AllocBuffers(), 1);
    SetBufByte(0, 0x00);
    SetBufByte(1, 0x12);
    Open(kAlgoZ8fDebug, [](OptionForm& f) {
        EXPECT_EQ(List(f, "[Bit5] Reserved")->currentText().toStdString(), "Disabled [1]");
        EXPECT_FALSE(List(f, "[Bit5] Reserved")->isEnabled());
        EXPECT_EQ(List(f, "[Bit2] FRP")->currentText().toStdString(), "Enabled [0]");
        List(f, "[Bit7] WDT_RES")->setCurrentIndex(1);
        f.CancelButton()->click();
    });
    EXPECT_EQ(GetBufByte(0), 0x00);
    EXPECT_EQ(GetBufByte(1), 0x12) << "Cancel leaves the second option byte";
    Open(kAlgoZ8fDebug, [](OptionForm& f) { f.OkButton()->click(); });
    EXPECT_EQ(GetBufByte(0), 0x32);
    EXPECT_EQ(GetBufByte(1), 0xFF);
    SetBufByte(0, 0x00);
    Open(kAlgoZ8fDebug, [](OptionForm& f) {
        List(f, "[Bit2] FRP")->setCurrentIndex(1);
        List(f, "[Bit7] WDT_RES")->setCurrentIndex(1);
        f.OkButton()->click();
    });
    EXPECT_EQ(GetBufByte(0), 0xB6);
    FreeBuffers();
}

// Every row fits in English, Korean and Japanese; with FENNICK_SHOTS set
// each dialog is saved there for a look.
TEST_F(ZilogOptions, RowsFitInEachLanguage) {
    QTemporaryDir dir;
    LibraryPath = dir.path().toStdString();
    ASSERT_EQ(AllocBuffers(), 1);
    for (int algo : {kAlgoZ86E02, kAlgoZ86E08, kAlgoZ86E40, kAlgoZ86E63, kAlgoZ86E30, kAlgoZ86E21, kAlgoZ86E44,
                     kAlgoZ8fDebug}) {
        for (int lang : {1, 2, 3}) {
            SCOPED_TRACE(lang);
            SetLangId(lang);
            Open(algo, [&](OptionForm& f) {
                QApplication::processEvents();
                for (QLabel* l : f.findChildren<QLabel*>()) {
                    if (l->isVisible()) {
                        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
                    }
                }
                for (QComboBox* c : f.findChildren<QComboBox*>()) {
                    EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(c->currentText()));
                }
                if (const char* shots = std::getenv("FENNICK_SHOTS"))
                    f.grab().save(QString("%1/zilog-%2-lang%3.png").arg(shots).arg(algo).arg(lang));
                f.CancelButton()->click();
            });
        }
    }
    SetLangId(1);
    FreeBuffers();
}

}  // namespace
}  // namespace fennick
