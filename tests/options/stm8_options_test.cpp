// The STM8 option-byte dialogs open from the Option command of their
// algorithms, and what OK stores is the option page that Security writes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "algo/mcu/stm8.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class Stm8Options : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override {
        LibraryPath = dir.path();  // a swap file of its own, whatever runs beside
        ASSERT_EQ(AllocBuffers(), 1);
        ResetCurrentDevice();
        ResetOptionDialogs();
        RegisterStm8Options();
    }
    void TearDown() override {
        ResetOptionDialogs();
        ResetCurrentDevice();
        FreeBuffers();
    }
    test::RecordingFrontend ui;
};

TEST_F(Stm8Options, TheOptionCommandOpensTheDialogOfTheLine) {
    for (int algo : {kAlgoStm8S, kAlgoStm8L}) {
        SCOPED_TRACE(algo);
        CurDev.Algo = static_cast<std::uint32_t>(algo);
        SetBufPage(kStm8OptionPage);
        Buffer16[0] = 0x00;
        SetBufPage(0);
        int rows = 0;
        QTimer::singleShot(0, [&rows, algo] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            const auto edits = w->findChildren<QLineEdit*>();
            rows = static_cast<int>(edits.size());
            edits[0]->setText("1010 1010");
            if (const char* dir = std::getenv("FENNICK_SCREEN_DIR"))
                w->grab().save(
                    QString::fromStdString(std::string(dir) + "/stm8_options_" + std::to_string(algo) + ".png"));
            for (auto* b : w->findChildren<QAbstractButton*>())
                if (b->text().contains("OK")) b->click();
        });
        EXPECT_EQ(ShowDevOption(algo), 1);
        EXPECT_EQ(rows, algo == kAlgoStm8S ? 6 : 7);
        SetBufPage(kStm8OptionPage);
        EXPECT_EQ(Buffer16[0], 0xAA);
        SetBufPage(0);
    }
}

}  // namespace
}  // namespace fennick
