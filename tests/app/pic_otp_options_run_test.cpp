// The PIC12C5xx and PIC16C7xx option dialogs and the configuration dialog
// of the 14-bit flash parts on the simulated programmer:
// what OK stores is what Security then burns into the part in the socket,
// and what Cancel leaves behind never reaches it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/services.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/forms/pic14_cfg_dialog.h"
#include "options/forms/pic_otp_dialogs.h"
#include "options/panels/masked_digit_edit.h"

namespace fennick::test {
namespace {

class PicOtpOptionsRun : public FamilyBench, public ::testing::WithParamInterface<int> {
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
        const DeviceEntry* found = FindDevice(name);
        ASSERT_NE(found, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*found, GetParam())) << ui.LogText();
    }
    // The record's Option command; act works the dialog, then OK or Cancel.
    void Option(const std::function<void(QDialog*)>& act, bool ok) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(d);
            if (!ok) {
                d->reject();
                return;
            }
            for (auto* b : d->findChildren<QAbstractButton*>())
                if (b->text().contains("OK")) b->click();
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        EXPECT_TRUE(seen);
    }
    void Program(std::uint32_t words, std::uint16_t mask) {
        for (std::uint32_t a = 0; a < words; ++a) SetPicBufWord(a, static_cast<std::uint16_t>((a * 0x2A5 + 3) & mask));
        // A 12-bit part's last word is its factory calibration: left erased.
        if (mask == 0x0FFF) SetPicBufWord(words - 1, 0x0FFF);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    }
};

// The dialog's code protection reaches the chip on OK only: after Security
// a protected part no longer verifies, an unprotected one does.
TEST_P(PicOtpOptionsRun, CodeProtectionReachesTheChipOnOkOnly) {
    struct Case {
        const char* device;
        std::uint32_t words;
        std::uint16_t mask;
        std::function<void(QDialog*)> protect;
    } cases[] = {
        {"PIC12C508", 512, 0x0FFF,
         [](QDialog* q) {
             auto* d = dynamic_cast<Pic12C5xxDialog*>(q);
             ASSERT_NE(d, nullptr);
             d->Choice(Pic12C5xxDialog::Cp)->button(0)->setChecked(true);
             d->Choice(Pic12C5xxDialog::Wdte)->button(0)->setChecked(true);
         }},
        {"PIC16C717", 2048, 0x3FFF,
         [](QDialog* q) {
             auto* d = dynamic_cast<Pic16C7xxDialog*>(q);
             ASSERT_NE(d, nullptr);
             d->Combo(Pic16C7xxDialog::Cp)->setCurrentIndex(0);
         }},
        // The flash part's bit 13 (CP) cleared in the first word.
        {"PIC16F88", 4096, 0x3FFF,
         [](QDialog* q) {
             auto* d = dynamic_cast<Pic14CfgDialog*>(q);
             ASSERT_NE(d, nullptr);
             d->Hex(1)->SetValue(d->Hex(1)->Value() & ~0x2000u);
         }},
    };
    for (const auto& c : cases)
        for (bool ok : {false, true}) {
            SCOPED_TRACE(std::string(c.device) + (ok ? " OK" : " Cancel"));
            // A fresh part each time: the image the last one left is dropped.
            if (board) board->Sock().chip.reset();
            std::filesystem::remove(chips.path() + "/" + c.device + ".bin");
            UseDevice(c.device);
            // An unprotected word in the buffer, as a file would bring it.
            SetPicBufWord(CurDev.Algo == 114 ? 0x3FF : 0x2007, CurDev.Algo == 114 ? 0x000E : 0x3FFF);
            SetBufPage(0);
            Option(c.protect, ok);
            Program(c.words, c.mask);
            ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
            EXPECT_EQ(Run(kCmdVerify), ok ? -1 : 1) << ui.LogText();
        }
}

INSTANTIATE_TEST_SUITE_P(Models, PicOtpOptionsRun, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
