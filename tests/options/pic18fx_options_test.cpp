// The option dialog of the PIC18F2x/4xK20 and K22 family: the three areas
// its set-up names for the part in use, chosen on OK only, legible in each
// language (with FENNICK_SHOTS set each is saved there for a look).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "algo/pic/pic18fx.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "options/forms/pic_y3_form.h"
#include "options/panels/opt_y3_main.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class Pic18FxOptions : public ::testing::Test {
protected:
    void SetUp() override {
        ResetY3Families();
        RegisterPicY3Options();
        CurDevName = CurDevEntry.Name = "PIC18F26K22";
        CurDev.Algo = 485;
        CurDev.Size = 0x8000;
    }
    void TearDown() override {
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
        ResetY3Families();
        PrcStr.Mask = 1;
    }
    OptY3MainDialog& Open() {
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
        const int r = InitDevOption(kOptBuild);
        dialog = std::make_unique<OptY3MainDialog>(r == 1);
        dialog->show();
        QApplication::processEvents();
        return *dialog;
    }
    test::RecordingFrontend ui;
    std::unique_ptr<OptY3MainDialog> dialog;
};

TEST_F(Pic18FxOptions, TheAreasOfThePartAreChosenOnOkOnly) {
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    EXPECT_EQ(PrcStr.Mask, 1);
    auto& d = Open();
    ASSERT_TRUE(d.AreaBox(2)->isVisible());
    EXPECT_FALSE(d.AreaBox(3)->isVisible());
    EXPECT_EQ(d.AreaBox(0)->text().toStdString(), "Flash");
    EXPECT_EQ(d.AreaBox(1)->text().toStdString(), "Data EEPROM (Size:0x400, 0xF00000-0xF003FF)");
    EXPECT_EQ(d.AreaBox(2)->text().toStdString(), "User ID");
    EXPECT_TRUE(ui.LogHas("TFormY3P18F2xK20")) << "the container is named as not available";

    QTest::mouseClick(d.AreaBox(1), Qt::LeftButton, {}, QPoint(4, d.AreaBox(1)->height() / 2));
    QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(PrcStr.Mask, 1) << "Cancel keeps the areas";

    auto& again = Open();
    QTest::mouseClick(again.AreaBox(1), Qt::LeftButton, {}, QPoint(4, again.AreaBox(1)->height() / 2));
    QTest::mouseClick(again.AreaBox(2), Qt::LeftButton, {}, QPoint(4, again.AreaBox(2)->height() / 2));
    QTest::mouseClick(again.OkButton(), Qt::LeftButton);
    EXPECT_EQ(PrcStr.Mask, 7);
}

TEST_F(Pic18FxOptions, CaptionsFitInEachLanguage) {
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    for (int lang : {1, 2, 3}) {
        SCOPED_TRACE(lang);
        SetLangId(lang);
        auto& dlg = Open();
        dlg.adjustSize();
        QApplication::processEvents();
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')));
        for (QCheckBox* b : dlg.findChildren<QCheckBox*>()) {
            if (!b->isVisible()) continue;
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')));
        }
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            dlg.grab().save(QString("%1/pic18fx-lang%2.png").arg(dir).arg(lang));
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
