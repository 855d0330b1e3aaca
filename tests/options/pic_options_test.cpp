// The configuration-word dialogs of the 14-bit flash PICs open from the
// Option command of their algorithms and store into the buffer words that
// Security programs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/forms/pic14_cfg_dialog.h"
#include "options/panels/masked_digit_edit.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class PicOptions : public ::testing::Test {
protected:
    test::TempDir dir;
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
    static std::uint16_t Word(std::uint32_t w) {
        return static_cast<std::uint16_t>(GetBufByte(2 * w) | GetBufByte(2 * w + 1) << 8);
    }
    static void SetWord(std::uint32_t w, std::uint16_t v) {
        SetBufByte(2 * w, static_cast<std::uint8_t>(v));
        SetBufByte(2 * w + 1, static_cast<std::uint8_t>(v >> 8));
    }
    test::RecordingFrontend ui;
};

TEST_F(PicOptions, TheOptionCommandOpensTheDialogOfTheLayoutRow) {
    struct Case {
        int algo;
        std::uint8_t row;
        std::uint32_t addr1;
    } cases[] = {{460, 9, 0x2007}, {470, 13, 0x8007}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algo);
        CurDev.Algo = static_cast<std::uint32_t>(c.algo);
        SubAlgo1 = c.row;
        SetWord(c.addr1, 0x3FFF);
        SetBufPage(0);
        bool seen = false;
        QTimer::singleShot(0, [&seen] {
            auto* d = dynamic_cast<Pic14CfgDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            d->Hex(1)->setCursorPosition(3);
            d->Hex(1)->TypeChar('0');
            for (auto* b : d->findChildren<QAbstractButton*>())
                if (b->text().contains("OK")) b->click();
        });
        EXPECT_EQ(ShowDevOption(c.algo), 1);
        EXPECT_TRUE(seen);
        EXPECT_EQ(Word(c.addr1), 0x3FF0);
    }
}

// A layout row past the table opens no dialog (its masks and addresses would
// be read from outside it) and leaves the buffer as it was.
TEST_F(PicOptions, ALayoutRowPastTheTableOpensNoDialog) {
    for (const int algo : {460, 470}) {
        SCOPED_TRACE(algo);
        CurDev.Algo = static_cast<std::uint32_t>(algo);
        SubAlgo1 = 18;
        SetWord(0x2007, 0x1234);
        SetBufPage(0);
        ui.log.clear();
        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
        EXPECT_NE(ShowDevOption(algo), 1);
        QApplication::processEvents();
        EXPECT_FALSE(opened);
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        EXPECT_EQ(Word(0x2007), 0x1234);
    }
}

}  // namespace
}  // namespace fennick
