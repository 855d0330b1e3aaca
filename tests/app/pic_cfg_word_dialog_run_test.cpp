// The configuration-word dialog of the classic PICs on the simulated
// programmer: it opens from the Option command of each algorithm that names
// it, what it programs or stores reaches the chip, Cancel changes nothing,
// and its captions fit in every language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/services.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/forms/pic_cfg_word_dialog.h"
#include "options/panels/masked_digit_edit.h"

namespace fennick::test {
namespace {

class PicCfgWordRun : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptionDialogs();
        RegisterPicOptions();
        Svc().ShowDevOption = [](int algo) { return ShowDevOption(algo); };
    }
    void TearDown() override {
        ResetOptionDialogs();
        FamilyBench::TearDown();
    }
    void UseDevice(const std::string& name) {
        const DeviceEntry* found = FindDeviceOn(name, GetParam());
        ASSERT_NE(found, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*found, GetParam())) << ui.LogText();
    }
    // The record's Option command as the main window gives it (the device's
    // logic loaded first, the programmer reset after); `act` works the
    // dialog and closes it.
    void Option(const std::function<void(PicCfgWordDialog&)>& act) {
        auto& svc = Svc();
        if (svc.PreOpCheck) {
            ASSERT_EQ(svc.PreOpCheck(), 1) << ui.LogText();
        }
        if (CurLogic != static_cast<int>(CurDev.DownNo)) {
            ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1) << ui.LogText();
        }
        InitOpState();
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<PicCfgWordDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
            if (d->isVisible()) d->reject();
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        EXPECT_TRUE(seen);
        HwFunc.Reset();
        if (svc.UsbClose) svc.UsbClose();
    }
    void SetCfg(std::uint16_t cfg) {
        SetPicBufWord(0x2007, cfg);
        for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, 0xF);
        SetBufPage(0);
    }
    // The configuration area as the chip holds it.
    std::uint16_t ChipCfg() {
        for (std::uint32_t a = 0x2000; a < 0x2008; ++a) SetPicBufWord(a, 0);
        SetBufPage(0);
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        return PicBufWord(0x2007);
    }
};

TEST_P(PicCfgWordRun, ProgramAndOkReachTheChipAndCancelChangesNothing) {
    UseDevice("PIC16F84A");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetCfg(0x3FFF);
    // Program from the dialog: HS oscillator, watchdog off, power-up timer on,
    // protection off, a customer ID whose first byte is 0.
    Option([](PicCfgWordDialog& d) {
        EXPECT_FALSE(d.Field(4)->isVisible());
        d.Field(0)->setCurrentIndex(2);
        d.Field(1)->setCurrentIndex(0);
        d.Field(2)->setCurrentIndex(0);
        d.Field(3)->setCurrentIndex(1);
        d.CustomerId()->SetValue(0x0031);
        d.ProgramButton()->click();
        EXPECT_TRUE(d.isVisible());
        d.CancelButton()->click();
    });
    EXPECT_TRUE(ui.LogHas("Configuration Fuse Program ok!")) << ui.LogText();
    EXPECT_EQ(ChipCfg(), 0x3FF2);  // Security sets the bits of no field
    EXPECT_EQ(PicBufWord(0x2000), 0);
    EXPECT_EQ(PicBufWord(0x2002), 3);
    EXPECT_EQ(PicBufWord(0x2003), 1);
    // Cancel: neither the buffer nor the next Security changes.
    SetCfg(0x3FF2);
    Option([](PicCfgWordDialog& d) {
        d.Field(3)->setCurrentIndex(0);
        d.Field(0)->setCurrentIndex(3);
        d.CancelButton()->click();
    });
    EXPECT_EQ(PicBufWord(0x2007), 0x3FF2);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(ChipCfg(), 0x3FF2);
    // OK stores into the buffer, and Security burns that right away.
    Option([](PicCfgWordDialog& d) {
        d.Field(0)->setCurrentIndex(0);
        d.OkButton()->click();
    });
    EXPECT_EQ(PicBufWord(0x2007), 0x0010);  // bits of no field written 0
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(ChipCfg(), 0x3FF0);
}

TEST_P(PicCfgWordRun, ReadShowsTheChipsWordAndReportsItsResult) {
    UseDevice("PIC16F84A");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetCfg(0x3FF9);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    SetCfg(0x3FFF);
    Option([](PicCfgWordDialog& d) {
        EXPECT_EQ(d.Field(0)->currentIndex(), 3);
        d.ReadButton()->click();
        EXPECT_EQ(d.Field(0)->currentIndex(), 1);
        EXPECT_EQ(d.Field(2)->currentIndex(), 1);
        EXPECT_EQ(d.WordLabel()->text().toStdString(), "Config Word : 3FF9");
        d.CancelButton()->click();
    });
    EXPECT_TRUE(ui.LogHas("Configuration Fuse Read ok!")) << ui.LogText();
}

// The first-generation flash record names the same dialog: its row shows
// the write-protect and debugger fields, and it programs through that
// record's Security.
TEST_P(PicCfgWordRun, TheFirstFlashGenerationOpensItToo) {
    UseDevice("PIC16F877A");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetCfg(0x3FFF);
    Option([](PicCfgWordDialog& d) {
        EXPECT_TRUE(d.Field(9)->isVisibleTo(&d));
        EXPECT_TRUE(d.Field(10)->isVisibleTo(&d));
        EXPECT_FALSE(d.Field(11)->isVisibleTo(&d));
        d.Field(1)->setCurrentIndex(0);  // watchdog off
        d.ProgramButton()->click();
        d.CancelButton()->click();
    });
    EXPECT_TRUE(ui.LogHas("Configuration Fuse Program ok!")) << ui.LogText();
    EXPECT_EQ(ChipCfg() & 0x0004, 0);
}

// With FENNICK_SHOTS set each language's dialog is saved there for a look.
TEST_P(PicCfgWordRun, CaptionsFitInEachLanguage) {
    if (GetParam() != 0) GTEST_SKIP() << "one model is enough";
    for (const char* device : {"PIC16F84A", "PIC16F877A"}) {
        UseDevice(device);
        for (int lang : {1, 2, 3}) {
            SCOPED_TRACE(std::string(device) + " language " + std::to_string(lang));
            SetLangId(lang);
            Option([&](PicCfgWordDialog& d) {
                QApplication::processEvents();
                for (QLabel* l : d.findChildren<QLabel*>()) {
                    if (!l->isVisibleTo(&d)) continue;
                    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text().remove('&')))
                        << l->text().toStdString();
                }
                for (QPushButton* b : d.findChildren<QPushButton*>())
                    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')));
                if (const char* dir = std::getenv("FENNICK_SHOTS"))
                    d.grab().save(QString("%1/pic-cfg-word-%2-%3.png").arg(dir).arg(device).arg(lang));
                d.CancelButton()->click();
            });
        }
    }
    SetLangId(1);
}

INSTANTIATE_TEST_SUITE_P(Models, PicCfgWordRun, ::testing::Values(0, 8));

}  // namespace
}  // namespace fennick::test
