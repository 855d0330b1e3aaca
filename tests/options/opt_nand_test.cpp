#include "options/forms/opt_nand.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "algo/nand/spi_nand_bitbang.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/presets.h"
#include "hw/hw_func.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/y3_nand_container.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class NandOptions : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetCurrentDevice();
        NandValues = {};
        OptActions().routines.clear();
    }
    void TearDown() override { OptActions().routines.clear(); }
    test::RecordingFrontend ui;
};

TEST_F(NandOptions, TheSerialNandBlockValuesAreClampedOnOk) {
    const struct {
        SpiNandBlocks in, out;
    } cases[] = {
        {{500, 3, 0, 1000}, {500, 5, 0, 1000}},      // at least 5 bad blocks
        {{500, 250, 0, 1000}, {500, 200, 0, 1000}},  // at most 200
        {{50, 5, 100, 102}, {50, 1, 100, 102}},      // the range holds fewer than the maximum
        {{500, 5, 0, 400}, {399, 5, 0, 400}},        // the reservoir ends before the range end
        {{500, 5, 10, 4}, {9, 0, 10, 10}},           // an end below the start does not wrap
        {{0, 5, 0, 0}, {0, 0, 0, 0}},                // nor an end of 0 with a reservoir at 0
    };
    for (const auto& c : cases) {
        const SpiNandBlocks v = ClampSpiNandBlocks(c.in);
        EXPECT_EQ(v.reservoir, c.out.reservoir)
            << c.in.reservoir << " " << c.in.maxBad << " " << c.in.start << " " << c.in.end;
        EXPECT_EQ(v.maxBad, c.out.maxBad);
        EXPECT_EQ(v.end, c.out.end);
    }
}

// The block map family: 9000/9000 become 8182/8181; a reservoir at 0 leaves a
// program size of 0, not -1.
TEST_F(NandOptions, TheBlockMapReservoirIsClamped) {
    CurDev.Algo = 360;
    OptNandDialog d;
    EXPECT_FALSE(d.ReadModeGroup()->isVisibleTo(&d));
    EXPECT_TRUE(d.ReservoirStart()->isVisibleTo(&d));
    d.ProgramBlockSize()->setText("9000");
    d.ReservoirStart()->setText("9000");
    d.Store();
    EXPECT_EQ(NandValues.ReservoirStart, 8182);
    EXPECT_EQ(NandValues.PgmBlockSize, 8181);
    d.ReservoirStart()->setText("0");
    d.Store();
    EXPECT_EQ(NandValues.PgmBlockSize, 0);
}

// What each family shows and where OK puts the read mode and block size.
TEST_F(NandOptions, TheClassicDialogFollowsTheAlgorithm) {
    CurDev.Algo = 359;
    svNandFamilyCfg[0].Set(1024);
    svNandReadMode359.Set(1);
    {
        OptNandDialog d;
        EXPECT_TRUE(d.ReadModeGroup()->isVisibleTo(&d));
        EXPECT_TRUE(d.PhysicalButton()->isChecked());
        EXPECT_EQ(d.ProgramBlockSize()->text(), "1024");
        d.ProgramBlockSize()->setText("2000");
        d.Store();
        EXPECT_EQ(svNandFamilyCfg[0].Get(), 2000u);
        EXPECT_EQ(NandValues.ReadMode[0], 1);
    }
    CurDev.Algo = 86;
    NandValues.ReadMode[1] = 1;
    {
        OptNandDialog d;
        EXPECT_FALSE(d.ReadModeGroup()->isVisibleTo(&d));
        d.Store();
        EXPECT_EQ(NandValues.ReadMode[1], 1);  // kept as it was
    }
}

// The bad-block button: the USB generic NAND runs its routine; algorithm 368
// has none and the button does nothing.
TEST_F(NandOptions, TheBadBlockButtonRunsTheBoundRoutine) {
    EXPECT_EQ(NandBadBlockRoutine(411, false), "ShowBadBlocksNandUsb_411");
    EXPECT_EQ(NandBadBlockRoutine(362, true), "ShowBadBlocksNand_362");
    EXPECT_EQ(NandBadBlockRoutine(368, true), "");
    EXPECT_EQ(NandBadBlockRoutine(83, false), "");
    int calls = 0;
    OptActions().routines["ShowBadBlocksNandUsb_411"] = [&calls] { return ++calls; };
    LptDirect = 0;
    CurDev.Algo = 411;
    OptNandDialog d;
    d.DisplayButton()->click();
    EXPECT_EQ(calls, 1);
    CurDev.Algo = 368;
    OptNandDialog none;
    none.DisplayButton()->click();
    EXPECT_EQ(calls, 1);
}

// Serial NAND: the values come from and go to the settings fields; the
// groups follow the read mode and method.
TEST_F(NandOptions, TheSerialNandDialogStoresItsFields) {
    svNandMaxBadBlock.Set(20);
    svNandBlockEnd.Set(1023);
    svNandReservoirStart.Set(1004);
    OptSpiNandDialog d;
    EXPECT_EQ(d.MaxBad()->text(), "20");
    EXPECT_TRUE(d.AlgorithmGroup()->isEnabled());
    d.SkipButton()->setChecked(true);
    EXPECT_FALSE(d.ReservoirGroup()->isEnabled());
    d.StartBlock()->setText("30");
    d.WriteEnd()->setText("10");
    d.Store();
    EXPECT_EQ(svNandBlockEnd.Get(), 30);
    EXPECT_EQ(svNandMaxBadBlock.Get(), 0);
    EXPECT_EQ(svNandReservoirStart.Get(), 29);
    EXPECT_TRUE(ui.LogHas("StoreOptSpiNand_497 not available")) << ui.LogText();
}

// The read mode, method and range switch show the settings and go back into
// them on OK, and the block range reaches the algorithm's table; Cancel
// leaves both as they were.
TEST_F(NandOptions, TheSerialNandChoicesReachTheAlgorithmAndCancelKeepsThem) {
    RegisterNandOptions();
    ResetSpiNand497();
    SubAlgo = 0;
    svNandAlgorithm.Set(1);
    svNandUserRange.Set(1);
    {
        OptSpiNandDialog d;
        EXPECT_TRUE(d.LogicalButton()->isChecked());
        EXPECT_TRUE(d.ReservoirButton()->isChecked());
        EXPECT_TRUE(d.DeviceRange()->isChecked());
        EXPECT_EQ(d.WriteEnd()->text(), "1024") << "the table's start + write blocks + max bad";
        d.PhysicalButton()->setChecked(true);
        EXPECT_FALSE(d.AlgorithmGroup()->isEnabled());
        d.SkipButton()->setChecked(true);
        d.StartBlock()->setText("10");
        d.MaxBad()->setText("5");
        d.WriteEnd()->setText("45");
        d.Store();
    }
    EXPECT_EQ(svNandAlgorithm.Get(), 2);
    LoadOptSpiNand_497();
    EXPECT_EQ(svNandBlockStart.Get(), 10);
    EXPECT_EQ(svNandBlockEnd.Get(), 45) << "30 write blocks and 5 bad";

    {
        OptSpiNandDialog d;
        EXPECT_TRUE(d.PhysicalButton()->isChecked());
        d.LogicalButton()->setChecked(true);
        d.DeviceRange()->setChecked(false);
        d.StartBlock()->setText("99");
        QTimer::singleShot(0, &d, [&d] { d.reject(); });
        EXPECT_EQ(d.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(svNandAlgorithm.Get(), 2);
    EXPECT_EQ(svNandUserRange.Get(), 1);
    LoadOptSpiNand_497();
    EXPECT_EQ(svNandBlockStart.Get(), 10);
    EXPECT_EQ(svNandBlockEnd.Get(), 45);
    ResetSpiNand497();
}

// The dialog in each language (FENNICK_SHOTS=<folder> keeps the pictures).
TEST_F(NandOptions, TheSerialNandDialogFitsInEachLanguage) {
    for (const auto& [choice, name] : {std::pair{1, "en"}, std::pair{2, "ko"}, std::pair{3, "ja"}}) {
        SetLangId(choice);
        OptSpiNandDialog d;
        d.show();
        QApplication::processEvents();
        EXPECT_GE(d.width(), d.sizeHint().width());
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            d.grab().save(QString(dir) + "/spi_nand_dialog_" + name + ".png");
    }
    SetLangId(1);
}

// The classic dialog of each family that shows a different set of fields,
// in each language: the dialog, its buttons, labels and choices are at least
// as wide as their texts need (FENNICK_SHOTS=<folder> keeps the pictures).
TEST_F(NandOptions, TheClassicDialogFitsInEachLanguage) {
    for (const auto& [choice, name] : {std::pair{1, "en"}, std::pair{2, "ko"}, std::pair{3, "ja"}}) {
        SetLangId(choice);
        for (const std::uint32_t algo : {359u, 86u, 360u}) {
            CurDev.Algo = algo;
            OptNandDialog d;
            d.show();
            d.adjustSize();
            QApplication::processEvents();
            const std::string what = std::to_string(algo) + " " + name;
            EXPECT_EQ(d.font().pointSize(), GetLangFontSize()) << what << ": the language's caption font";
            EXPECT_GE(d.width(), d.sizeHint().width()) << what;
            EXPECT_GE(d.height(), d.sizeHint().height()) << what;
            int shown = 0;
            for (QWidget* w : d.findChildren<QWidget*>()) {
                if (!w->isVisibleTo(&d) || (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w))) continue;
                ++shown;
                EXPECT_GE(w->width(), w->sizeHint().width()) << what << " " << w->metaObject()->className();
                EXPECT_GE(w->height(), w->sizeHint().height()) << what << " " << w->metaObject()->className();
            }
            EXPECT_GE(shown, 3) << what;  // 86 shows the list button and OK and Cancel only
            if (const char* dir = std::getenv("FENNICK_SHOTS"))
                d.grab().save(QString("%1/nand_dialog_%2_%3.png").arg(dir).arg(algo).arg(name));
        }
    }
    SetLangId(1);
}

// The container of the common dialog: values outside the device are refused
// with "Wrong value" and nothing is stored.
TEST_F(NandOptions, TheCommonDialogContainerChecksTheGeometry) {
    std::array<int, 5> cols{};
    EXPECT_TRUE(ParseNandMarkColumns("2048, 2053", cols));
    EXPECT_EQ(cols[1], 2053);
    EXPECT_EQ(cols[2], -1);
    EXPECT_TRUE(ParseNandMarkColumns("", cols));
    EXPECT_EQ(cols[0], -1);
    EXPECT_TRUE(ParseNandMarkColumns("1,2,3,4,5,6", cols));  // the sixth is ignored
    EXPECT_EQ(cols[4], 5);
    EXPECT_FALSE(ParseNandMarkColumns("20x8", cols));

    svNandBlockEnd.Set(1023);
    svNandMaxBadBlock.Set(40);
    svNandReservoirStart.Set(918);
    svNandMarkOffset[0].Set(2048);
    for (std::uint32_t i = 1; i < 5; ++i) svNandMarkOffset[i].Set(-1);
    auto c = MakeNandY3Container([] { return NandGeometryView{1024, 2112}; });
    auto* end = c->GbOption()->findChild<QLineEdit*>("LabeledEditDeviceEnd");
    ASSERT_NE(end, nullptr);
    end->setText("1024");  // past the last block
    std::uint8_t valid = 1;
    c->Ok(valid);
    EXPECT_EQ(valid, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Wrong value");
    EXPECT_EQ(svNandBlockEnd.Get(), 1023);
    end->setText("99");
    valid = 1;
    c->Ok(valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(svNandBlockEnd.Get(), 99);
    EXPECT_EQ(svNandMarkOffset[0].Get(), 2048);
}

// Five stored mark columns fill the slots and leave no -1 behind them: the
// container takes exactly those five, not the word that follows the slots,
// and OK stores them back as they were.
TEST_F(NandOptions, TheCommonDialogContainerTakesAtMostFiveMarkColumns) {
    svNandBlockEnd.Set(1023);
    svNandMaxBadBlock.Set(40);
    svNandReservoirStart.Set(918);
    for (std::uint32_t i = 0; i < svNandMarkOffset.count; ++i) svNandMarkOffset[i].Set(2048 + static_cast<int>(i));
    const SvField<std::int32_t> behind{svNandMarkOffset[svNandMarkOffset.count - 1].offset + 4};
    behind.Set(2100);  // a column-like value right after the last slot
    auto c = MakeNandY3Container([] { return NandGeometryView{1024, 2112}; });
    auto* marks = c->GbOption()->findChild<QLineEdit*>("LabeledEditBBMPageOffset");
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->text(), "2048,2049,2050,2051,2052");
    std::uint8_t valid = 1;
    c->Ok(valid);
    EXPECT_EQ(valid, 1);
    for (std::uint32_t i = 0; i < svNandMarkOffset.count; ++i)
        EXPECT_EQ(svNandMarkOffset[i].Get(), 2048 + static_cast<int>(i)) << i;
    EXPECT_EQ(behind.Get(), 2100);
}

// The Option command of the USB NAND record opens the common dialog with the
// NAND container; its OK stores the range.
TEST_F(NandOptions, TheOptionCommandOpensTheCommonDialogWithTheNandContainer) {
    ResetY3Families();
    HwModel = 8;
    CurDev.Algo = 411;
    PrcStr.Mask = 1;
    svNandBlockEnd.Set(1023);
    svNandMaxBadBlock.Set(40);
    int inits = 0;
    RegisterNandY3Family(
        411,
        [&inits](int) {
            ++inits;
            AreaNames[0] = "Flash";
            AreaCount = 1;
        },
        [] {
            return NandGeometryView{1024, 2112};
        });
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<OptY3MainDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto edits = OptY3Gb->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 5);
        edits.at(3)->setText("511");
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ShowDevOption(411), 1);
    EXPECT_EQ(svNandBlockEnd.Get(), 511);
    EXPECT_GT(inits, 0);
    ResetY3Families();
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

// The Option command of the bit-clocked serial NAND opens its dialog; OK
// stores the choices.
TEST_F(NandOptions, TheOptionCommandOpensTheSerialNandDialog) {
    RegisterNandOptions();
    ResetSpiNand497();
    SubAlgo = 0;
    CurDev.Algo = 497;
    svNandAlgorithm.Set(0);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<OptSpiNandDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->ReservoirButton()->setChecked(true);
        d->ReservoirStart()->setText("1000");
        d->Store();
        d->accept();
    });
    EXPECT_EQ(ShowDevOption(497), 1);
    EXPECT_EQ(svNandAlgorithm.Get(), 1);
    LoadOptSpiNand_497();
    EXPECT_EQ(svNandReservoirStart.Get(), 1000) << "the reservoir reached the algorithm";
    ResetSpiNand497();
}

// The block-0 information NAND: Option opens the classic dialog, whose block
// count and read mode are what the algorithms use; Cancel keeps them; the
// bad-block button of both algorithms is bound on the parallel-port models.
TEST_F(NandOptions, TheOptionCommandOfTheBlock0NandOpensTheClassicDialog) {
    RegisterNandOptions();
    EXPECT_EQ(OptActions().routines.count("ShowBadBlocksNand_83"), 1u);
    EXPECT_EQ(OptActions().routines.count("ShowBadBlocksNand_86"), 1u);
    CurDev.Algo = 83;
    NandValues.PgmBlockSize = 500;
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<OptNandDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->ReadModeGroup()->isVisibleTo(d));
        d->ProgramBlockSize()->setText("12");
        d->PhysicalButton()->setChecked(true);
        d->reject();
    });
    EXPECT_EQ(ShowDevOption(83), 1);
    EXPECT_EQ(NandValues.PgmBlockSize, 500) << "Cancel keeps the count";
    EXPECT_EQ(NandValues.ReadMode[0], 0);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<OptNandDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->ProgramBlockSize()->setText("12");
        d->PhysicalButton()->setChecked(true);
        d->Store();
        d->accept();
    });
    EXPECT_EQ(ShowDevOption(83), 1);
    EXPECT_EQ(NandValues.PgmBlockSize, 12);
    EXPECT_EQ(NandValues.ReadMode[0], 1);
    EXPECT_EQ(NandValues.ReadMode[1], 0);
}

}  // namespace
}  // namespace fennick
