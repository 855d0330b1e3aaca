// The LPC2xxx auto-run dialog: OK with the box ticked writes the vector
// checksum into the buffer and says so in the log, OK unticked and Cancel
// change nothing, the box is unticked at every opening, the Option command
// opens it, and its captions in each language.
#include "options/forms/opt_lpc2xxx.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class OptLpc2xxx : public ::testing::Test {
protected:
    void SetUp() override {
        LibraryPath = dir.path();  // a swap file of its own, whatever runs beside
        SvRecord.Clear();
        ResetCurrentDevice();
        ResetOptionDialogs();
        RegisterLpc2xxxOptions();
        CurDev.Algo = 512;
        ASSERT_EQ(AllocBuffers(), 1);
        SetBufPage(0);
        for (int i = 0; i < 8; ++i) Buffer32[i] = 0xEA000000u;
        ui.traceVisible = true;
    }
    void TearDown() override {
        FreeBuffers();
        ResetOptionDialogs();
    }
    // Opens the dialog through the Option command and lets act press its buttons.
    // The buttons are pressed once the dialog is the active modal window (a
    // loaded machine may run the first timer before that).
    template <typename F>
    void Open(F act) {
        // Runs inside the dialog's own event loop, so the locals outlive it.
        int tries = 0;
        std::function<void()> press = [&] {
            auto* d = dynamic_cast<TFormOptLpc2xxx*>(QApplication::activeModalWidget());
            if (!d && ++tries < 500) {
                QTimer::singleShot(10, press);
                return;
            }
            ASSERT_NE(d, nullptr);
            act(*d);
        };
        QTimer::singleShot(0, press);
        EXPECT_EQ(ShowDevOption(512), 1);
    }
    test::TempDir dir;
    test::RecordingFrontend ui;
};

TEST_F(OptLpc2xxx, TickedOkSetsTheChecksumWord) {
    EXPECT_EQ(OptionShowName(512), "ShowOptLpc2xxx");
    Open([](TFormOptLpc2xxx& d) {
        EXPECT_FALSE(d.Auto_Run->isChecked());
        d.Auto_Run->setChecked(true);
        d.lpcBtnOk->click();
    });
    EXPECT_EQ(Buffer32[5], 0x9A000000u) << "the seven other words add up to 66000000h";
    EXPECT_THAT(ui.LogText(), HasSubstr("set 'Auto-Run After Reset'"));
    EXPECT_THAT(ui.trace, ::testing::Contains("OptLpc2xxx Checked"));
    // Opened again the box is unticked, whatever was chosen before.
    Open([](TFormOptLpc2xxx& d) {
        EXPECT_FALSE(d.Auto_Run->isChecked());
        d.lpcBtnCancel->click();
    });
}

TEST_F(OptLpc2xxx, UntickedOkAndCancelLeaveTheBuffer) {
    Open([](TFormOptLpc2xxx& d) { d.lpcBtnOk->click(); });
    EXPECT_EQ(Buffer32[5], 0xEA000000u);
    EXPECT_THAT(ui.trace, ::testing::Contains("OptLpc2xxx Unchecked"));
    Open([](TFormOptLpc2xxx& d) {
        d.Auto_Run->setChecked(true);
        d.lpcBtnCancel->click();
    });
    EXPECT_EQ(Buffer32[5], 0xEA000000u);
    EXPECT_THAT(ui.LogText(), Not(HasSubstr("data changed")));
}

TEST_F(OptLpc2xxx, CaptionsFitInEachLanguage) {
    for (int lang : {1, 2, 3}) {
        SCOPED_TRACE(lang);
        SetLangId(lang);
        TFormOptLpc2xxx d;
        d.show();
        QApplication::processEvents();
        EXPECT_GE(d.Auto_Run->width(), d.Auto_Run->fontMetrics().horizontalAdvance(d.Auto_Run->text()));
        for (QPushButton* b : d.findChildren<QPushButton*>())
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            d.grab().save(QString("%1/lpc2xxx-lang%2.png").arg(dir).arg(lang));
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
