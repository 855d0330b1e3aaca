// The AT89C51RC2 of the USB models in the common option dialog: its areas,
// the HSB with the bits the part lets the user set, and what OK stores.
#include "options/forms/at89c51rc2_options.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>

#include "algo/mcs51/hsb_flash.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/option_container.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class At89c51rc2Options : public ::testing::Test {
protected:
    void SetUp() override {
        ResetY3Families();
        RegisterAt89c51rc2Options();
        CurDevName = CurDevEntry.Name = "AT89C51RC2";
        CurDev.Algo = kAlgoT89C51Rx2;
        CurDev.Size = 0x8000;
    }
    void TearDown() override {
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
        ResetY3Families();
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

// Defaults: all three areas, HSB BFh (BLJB programmed, no lock bits), SBV
// FCh; the second sub-algorithm names bit 5 OSC and lets it change; OK
// stores the edited HSB, and an edit that is not confirmed stores nothing.
TEST_F(At89c51rc2Options, AreasDefaultsAndTheHsb) {
    for (int sub : {1, 2}) {
        SCOPED_TRACE(sub);
        SubAlgo = static_cast<std::uint8_t>(sub);
        ASSERT_EQ(InitDevOption(kOptDefaults), 1);
        EXPECT_EQ(PrcStr.Mask, 7);
        EXPECT_EQ(svAT89C51RC2_388HSB.Get(), 0xBF);
        EXPECT_EQ(svAT89C51RC2_388SBV.Get(), 0xFC);
        EXPECT_EQ(AreaCount, 3);
        EXPECT_EQ(AreaNames[1], "Hardware Security Byte (HSB)");
        EXPECT_EQ(HsbBitNames388Of()[2], sub == 2 ? "OSC" : "-R-");
        EXPECT_EQ(HsbEditMask388Of(), sub == 2 ? 0xEF : 0xCF);
        auto& dlg = Open();
        auto& c = dynamic_cast<DescribedContainer&>(*OptY3Form);
        ASSERT_EQ(c.statusRegs.size(), 1u);
        auto* hsb = c.statusRegs[0];
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            dlg.grab().save(QString("%1/at89c51rc2-sub%2.png").arg(dir).arg(sub));
        hsb->EditBit(1, 2);  // BLJB
        EXPECT_EQ(svAT89C51RC2_388HSB.Get(), 0xBF) << "nothing stored before OK";
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
        EXPECT_EQ(svAT89C51RC2_388HSB.Get(), 0xBF) << "closed without OK";
        Open();
        auto& again = dynamic_cast<DescribedContainer&>(*OptY3Form);
        again.statusRegs[0]->EditBit(1, 2);
        std::uint8_t valid = 1;
        again.Ok(valid);
        EXPECT_EQ(svAT89C51RC2_388HSB.Get(), 0xFF);
    }
}

// Every caption of the dialog fits in English, Korean and Japanese; with
// FENNICK_SHOTS set each is saved there for a look.
TEST_F(At89c51rc2Options, CaptionsFitInEachLanguage) {
    SubAlgo = 2;
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    for (int lang : {1, 2, 3}) {
        SCOPED_TRACE(lang);
        SetLangId(lang);
        auto& dlg = Open();
        dlg.adjustSize();
        QApplication::processEvents();
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')));
        for (QCheckBox* b : dlg.findChildren<QCheckBox*>())
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')));
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            dlg.grab().save(QString("%1/at89c51rc2-lang%2.png").arg(dir).arg(lang));
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
