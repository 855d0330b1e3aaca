// The AVR option dialogs as the Option command opens them: the fuse block of
// the ATmega8/48/88/168/328P record in the common dialog, and the fuse and
// lock-bit dialog of the classic record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "algo/mcu/avr_mega.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/opt_atmega.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/option_panels.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

// A choice as the user makes it (the panels take the activated item).
void Pick(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

class AvrOptions : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetY3Families();
        ResetOptActions();
        ResetOptionDialogs();
        RegisterAvrOptions();
    }
    void TearDown() override {
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
        ResetY3Families();
        ResetOptionDialogs();
        SubAlgo = 0;
    }
    void Shot(QWidget& w, const char* name) {
        QApplication::processEvents();
        if (const char* dir = std::getenv("FENNICK_SHOTS")) w.grab().save(QString(dir) + "/" + name + ".png");
    }
    test::RecordingFrontend ui;
    std::unique_ptr<OptY3MainDialog> dialog;
};

// The ATmega8 has no extended fuse byte: two areas besides the flash and no
// extended panel; the panels come in the order extended, high, low, lock,
// each field a choice of "0 = Programmed" and "1 = Unprogrammed"; what OK
// stores is what Program writes, and Cancel stores nothing.
TEST_F(AvrOptions, TheUsbRecordsFuseBlockFollowsThePart) {
    for (const auto& [sub, panels] : {std::pair{1, 4u}, std::pair{0, 3u}}) {
        CurDevName = CurDevEntry.Name = sub == 1 ? "ATmega328P" : "ATmega8";
        CurDev.Algo = kAlgoMega577;
        CurDev.Size = sub == 1 ? 0x8000 : 0x2000;
        SubAlgo = static_cast<std::uint8_t>(sub);
        ASSERT_EQ(InitDevOption(kOptDefaults), 1);
        EXPECT_EQ(AreaCount, 3);
        EXPECT_EQ(AreaNames[1], sub == 1 ? "EEPROM (Size:0x400, 0x8000-0x83FF)" : "EEPROM (Size:0x200, 0x2000-0x21FF)");
        const std::uint8_t low0 = svMega577Low.Get();
        for (bool ok : {false, true}) {
            ASSERT_EQ(InitDevOption(kOptBuild), 1);
            dialog = std::make_unique<OptY3MainDialog>(true);
            dialog->show();
            auto& c = dynamic_cast<DescribedContainer&>(*OptY3Form);
            ASSERT_EQ(c.registers.size(), panels);
            const std::size_t first = sub == 1 ? 1 : 0;  // the high byte's panel
            EXPECT_EQ(c.registers[0]->Title()->text().contains(sub == 1 ? "Extended Fuse Byte" : "Fuse High Byte"), true);
            auto* low = c.registers[first + 1];
            ASSERT_EQ(low->RowCount(), 8);
            EXPECT_EQ(low->Row(0)->NameLabel()->text().contains(sub == 1 ? "CKDIV8" : "BODLEVEL"), true);
            EXPECT_EQ(low->Row(0)->Combo()->itemText(0), "0 = Programmed");
            if (sub == 1) {
                EXPECT_EQ(c.registers[0]->Row(0)->Combo()->count(), 8);  // BODLEVEL 2:0
                Shot(*dialog, "opt_atmega328p");
            }
            Pick(low->Row(0)->Combo(), 0);  // bit 7 programmed
            EXPECT_EQ(c.registers.back()->RowCount(), 6);  // lock: BLB12 .. LB1
            if (ok) {
                dialog->AreaBox(2)->setChecked(true);
                dialog->OkButton()->click();
                EXPECT_EQ(svMega577Low.Get(), sub == 1 ? 0x62 : 0x61);
                EXPECT_EQ(PrcStr.Mask & 4, 4);
            } else {
                dialog->CancelButton()->click();
                EXPECT_EQ(svMega577Low.Get(), low0);
            }
            EXPECT_EQ(svMega577Lock.Get(), 0xFF);
            if (sub == 1) {
                EXPECT_EQ(svMega577Ext.Get(), 0xFF);
            }
            dialog.reset();
            OptY3Form.reset();
            OptY3Gb = nullptr;
        }
    }
}

TEST_F(AvrOptions, TheClassicRecordOpensTheFuseDialog) {
    EXPECT_EQ(OptionShowName(kAlgoMega153), "ShowOptATmega");
    EXPECT_TRUE(HasOptRoutine("RdFuseBitsMega"));
}

// Opened on a settings record never set up for the part, the dialog shows the
// ATmega8's factory fuses and no lock bits, and OK keeps them.
TEST_F(AvrOptions, TheClassicDialogOpensWithTheFactoryFuses) {
    CurDevName = CurDevEntry.Name = "ATMEGA8";
    CurDev.Algo = kAlgoMega153;
    SubAlgo = 2;
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto* d = dynamic_cast<OptAtMegaDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen = true;
        EXPECT_EQ(d->Low(7)->currentIndex(), 1);   // E1h: BODLEVEL erased
        EXPECT_EQ(d->Low(1)->currentIndex(), 0);   // CKSEL1 programmed
        EXPECT_EQ(d->High(5)->currentIndex(), 0);  // D9h: SPIEN programmed
        EXPECT_EQ(d->High(7)->currentIndex(), 1);  // RSTDISBL erased
        EXPECT_EQ(d->Lock(0)->currentIndex(), 1);
        d->OkButton()->click();
    });
    EXPECT_EQ(ShowDevOption(kAlgoMega153), 1);
    EXPECT_TRUE(seen);
    EXPECT_EQ(svAvrFuse28716.Get(), 0xD9E1u);
    EXPECT_EQ(svAvrLockBits.Get() & 0x3F, 0x3F);
}

}  // namespace
}  // namespace fennick
