#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

// A small serial-flash family: three areas, a status register as a bit
// grid, a configuration register of bit fields and a protection list.
constexpr int kFixtureAlgo = 530;
const char* const kOnOff[] = {"0 = Disable", "1 = Enable", nullptr};
const char* const kDrive[] = {"[00] 100%", "[01] 75%", "[10] 50%", "[11] 25%", nullptr};
const BitFieldDesc kConfigFields[] = {
    {7, 6, 0, "DRV[1:0] : Output Drive", kDrive, 0, 0, 0},
    {5, 5, 0, "QE : Quad Enable", kOnOff, 0, 0, 0},
    {3, 0, 0, "DUMMY : Dummy Cycles", nullptr, 0, 0, 0},
    {kBitFieldEnd},
};

struct FamilyState {
    int mask = 0;
    std::uint8_t status = 0x02;
    std::uint32_t config = 0x20;
    std::string list = "0-1";
    int inits = 0;
};
FamilyState family;

void RegisterFixtureFamily(int sectors = 64) {
    Y3Family f;
    f.maskField = Store::Session(&family.mask, 16);
    f.Init = [](int action) {
        ++family.inits;
        if (action == kOptDefaults) family.status = 0x00;
        for (auto& n : AreaNames) n.clear();
        AreaNames[0] = "Flash";
        AreaNames[1] = "Status Register";
        AreaNames[2] = "Security Register (Size:0x100, 0x0-0xFF)";
        AreaCount = 3;
    };
    f.MakeContainer = [sectors] {
        ContainerDesc d;
        d.title = " Registers ";
        StatusRegDesc sr;
        sr.title = "Status Register";
        sr.names = {"SRP", "SEC", "TB", "BP2", "BP1", "BP0", "WEL", "BUSY"};
        sr.defaultValue = 0x00;
        sr.editMask = 0x9C;
        sr.live = Store::Session(&family.status);
        d.panels.push_back({sr, nullptr});
        RegisterDesc reg;
        reg.title = "Configuration Register";
        reg.regName = "bit";
        reg.live = Store{[] { return family.config; }, [](std::uint32_t v) { family.config = v; }, 8};
        reg.defaultValue = 0x20;
        reg.fields.assign(std::begin(kConfigFields), std::end(kConfigFields));
        d.panels.push_back({reg, nullptr});
        SectorListDesc sl;
        sl.title = "Block Protection";
        sl.count = [sectors] { return sectors; };
        sl.live = TextStore{[] { return family.list; }, [](const std::string& t) { family.list = t; }, 99};
        d.panels.push_back({sl, nullptr});
        NoteDesc note;
        note.lines = {"Hidden on parts without OTP."};
        d.panels.push_back({note, [] { return DevNameHas("OTP"); }});
        return std::make_unique<DescribedContainer>(d);
    };
    RegisterY3Family(kFixtureAlgo, std::move(f));
}

class CommonOptionDialog : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetY3Families();
        ResetOptActions();
        family = FamilyState{};
        CurDev.Algo = kFixtureAlgo;
        RegisterFixtureFamily();
    }
    void TearDown() override {
        OptY3Form.reset();
        OptY3Gb = nullptr;
        ResetY3Families();
    }
    // The dialog as ShowOptY3Main builds it, shown without a modal loop.
    std::unique_ptr<OptY3MainDialog> Open() {
        OptY3Form.reset();
        OptY3Gb = nullptr;
        int r = InitDevOption(kOptBuild);
        auto d = std::make_unique<OptY3MainDialog>(r == 1);
        d->show();
        return d;
    }
    DescribedContainer& Container() { return static_cast<DescribedContainer&>(*OptY3Form); }
    test::RecordingFrontend ui;
};

TEST_F(CommonOptionDialog, DispatcherKeepsTheMaskInTheFamilyField) {
    family.mask = 5;
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    EXPECT_EQ(PrcStr.Mask, 1);
    EXPECT_EQ(family.mask, 1);
    EXPECT_EQ(family.status, 0x00);  // the family's defaults
    family.mask = 6;
    InitDevOption(kOptLoad);
    EXPECT_EQ(PrcStr.Mask, 6);
    PrcStr.Mask = 3;
    InitDevOption(kOptStore);
    EXPECT_EQ(family.mask, 3);
    EXPECT_EQ(AreaCount, 3);

    CurDev.Algo = 587;  // no container
    EXPECT_EQ(InitDevOption(kOptDefaults), -1);
    EXPECT_EQ(PrcStr.Mask, 3);
}

TEST_F(CommonOptionDialog, MaskSurvivesInTheFamilysSettingsBytes) {
    // Before any family module is present the mask still goes to and comes
    // back from its own bytes of the settings record.
    ResetY3Families();
    struct Case {
        std::uint32_t algo;
        std::size_t offset;
        int bytes;
        std::uint16_t defaults;
    };
    const Case cases[] = {{43, 17489, 2, 1},  {388, 17654, 2, 7}, {411, 18384, 1, 1}, {483, 18290, 2, 1},
                          {536, 17499, 1, 1}, {569, 17954, 2, 1}, {583, 18104, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algo);
        SvRecord.Clear();
        SvRecord.bytes[c.offset + c.bytes] = 0xEE;  // the byte after the field
        CurDev.Algo = c.algo;
        ASSERT_EQ(InitDevOption(kOptDefaults), 1);
        EXPECT_EQ(PrcStr.Mask, c.defaults);
        EXPECT_EQ(SvRecord.bytes[c.offset], c.defaults);
        PrcStr.Mask = 0x0105;
        InitDevOption(kOptStore);
        EXPECT_EQ(SvRecord.bytes[c.offset], 0x05);
        EXPECT_EQ(SvRecord.bytes[c.offset + 1], c.bytes == 2 ? 0x01 : 0xEE);
        EXPECT_EQ(SvRecord.bytes[c.offset + c.bytes], 0xEE);
        PrcStr.Mask = 0;
        InitDevOption(kOptLoad);
        EXPECT_EQ(PrcStr.Mask, c.bytes == 2 ? 0x0105 : 0x0005);
    }
    // Nor does the dialog of such a family offer areas or clear the mask.
    CurDev.Algo = 536;
    PrcStr.Mask = 0x0005;
    auto d = Open();
    EXPECT_FALSE(d->AreaBox(0)->isVisible());
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    EXPECT_EQ(PrcStr.Mask, 0x0005);
}

TEST_F(CommonOptionDialog, FamiliesKeptByTheDispatcher) {
    CurDev.Algo = 529;
    svSA25LQStatus1.Set(0x1C);
    svSA25LQStatus2.Set(0x02);
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    EXPECT_EQ(svSA25LQMask.Get(), 1);
    EXPECT_EQ(svSA25LQStatus1.Get(), 0);
    EXPECT_EQ(svSA25LQStatus2.Get(), 0);
    EXPECT_EQ(AreaCount, 2);
    EXPECT_EQ(AreaNames[1], "Status Registers");
    CurDev.Algo = 523;
    OptActions().routines["S25LBpTbl.CfgTb"] = [] { return 1; };
    InitDevOption(kOptLoad);
    EXPECT_EQ(AreaNames[1], "Status and Configuration Register");
}

TEST_F(CommonOptionDialog, AreasLoadFromAndStoreToTheMask) {
    ui.traceVisible = true;
    PrcStr.Mask = 5;
    auto d = Open();
    ASSERT_TRUE(d->AreaBox(0)->isVisible());
    EXPECT_TRUE(d->AreaBox(0)->isChecked());
    EXPECT_FALSE(d->AreaBox(1)->isChecked());
    EXPECT_TRUE(d->AreaBox(2)->isChecked());
    EXPECT_FALSE(d->AreaBox(3)->isVisible());
    EXPECT_EQ(d->AreaBox(2)->text().toStdString(), "Security Register (Size:0x100, 0x0-0xFF)");
    QTest::mouseClick(d->AreaBox(1), Qt::LeftButton, {}, QPoint(4, d->AreaBox(1)->height() / 2));
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    EXPECT_EQ(PrcStr.Mask, 7);
    EXPECT_NE(std::find(ui.trace.begin(), ui.trace.end(), "PrcStr.Mask:0x0007"), ui.trace.end());
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(CommonOptionDialog, ProgramOptionsStoreOnOkOnly) {
    svVfyAfterPgm.Set(1);
    {
        auto d = Open();
        QComboBox* verify = d->ProgramRow(4)->Combo();
        EXPECT_EQ(verify->currentIndex(), 1);
        verify->setFocus();
        QTest::keyClick(verify, Qt::Key_Up);
        QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    }
    EXPECT_EQ(svVfyAfterPgm.Get(), 1);
    EXPECT_EQ(family.status, 0x02);
    auto d = Open();
    QComboBox* verify = d->ProgramRow(4)->Combo();
    QComboBox* insert = d->ProgramRow(0)->Combo();
    verify->setFocus();
    QTest::keyClick(verify, Qt::Key_Up);
    insert->setFocus();
    QTest::keyClick(insert, Qt::Key_Down);
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    EXPECT_EQ(svVfyAfterPgm.Get(), 0);
    EXPECT_EQ(svInsertTest.Get(), 1);
}

TEST_F(CommonOptionDialog, StatusRegisterGridChangesOnlyEditableBits) {
    auto d = Open();
    StatusRegPanel* sr = Container().statusRegs.at(0);
    QTableWidget* grid = sr->Grid();
    QString shown;
    for (int c = 0; c < 8; ++c) shown += grid->item(1, c)->text();
    EXPECT_EQ(shown, "0xx000xx");  // mask 9Ch over 02h
    EXPECT_EQ(sr->Title()->text().toStdString(), " Status Register [02h Default:00h] ");

    // Keys act only once a value cell is selected.
    grid->setFocus();
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(sr->Working(), 0x02);
    grid->setCurrentCell(1, 0);
    QTest::keyClick(grid, Qt::Key_1);
    EXPECT_EQ(sr->Working(), 0x82);
    grid->setCurrentCell(1, 1);  // SEC is fixed
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(sr->Working(), 0x82);
    QRect cell = grid->visualItemRect(grid->item(1, 3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(sr->Working(), 0x92);
    EXPECT_EQ(sr->Title()->text().toStdString(), " Status Register [92h Default:00h] ");
    EXPECT_EQ(family.status, 0x02);  // nothing stored before OK
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    EXPECT_EQ(family.status, 0x92);
}

TEST_F(CommonOptionDialog, RegisterFieldsEditOneSharedImage) {
    auto d = Open();
    RegisterPanel* reg = Container().registers.at(0);
    ASSERT_EQ(reg->RowCount(), 3);
    EXPECT_EQ(reg->Row(0)->RegLabel()->text(), "bit[7:6]");
    EXPECT_EQ(reg->Row(1)->RegLabel()->text(), "bit[5]");
    EXPECT_EQ(reg->Title()->text().toStdString(), " Configuration Register [20h Default:20h] ");

    QComboBox* drive = reg->Row(0)->Combo();
    drive->setFocus();
    QTest::keyClick(drive, Qt::Key_Down);  // [01] 75%
    EXPECT_EQ(reg->Working(0), 0x60u);

    // A four-bit field without a limit takes 0..F; a second digit is not
    // possible, and a key that is no digit is dropped.
    QLineEdit* dummy = reg->Row(2)->Edit();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->maxLength(), 1);
    EXPECT_EQ(dummy->toolTip(), "0x0-0xF");
    dummy->setFocus();
    dummy->selectAll();
    QTest::keyClicks(dummy, "b");
    EXPECT_EQ(dummy->text(), "B");
    EXPECT_EQ(reg->Working(0), 0x6Bu);
    dummy->selectAll();
    QTest::keyClicks(dummy, "g");
    EXPECT_EQ(dummy->text(), "B");
    EXPECT_EQ(reg->Title()->text().toStdString(), " Configuration Register [6Bh Default:20h] ");

    // The mouse wheel never changes a choice.
    QWheelEvent wheel(QPointF(5, 5), drive->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(drive, &wheel);
    EXPECT_EQ(drive->currentIndex(), 1);

    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    EXPECT_EQ(family.config, 0x6Bu);
}

TEST_F(CommonOptionDialog, NumericFieldRefusesValuesAboveItsLimit) {
    const BitFieldDesc fields[] = {{7, 0, 0, "LATENCY : Read latency", nullptr, 1, 2, 12}, {kBitFieldEnd}};
    std::uint32_t live = 8;
    RegisterPanel panel("Latency", 8, true, nullptr);
    panel.AddFields(Store{[&] { return live; }, [&](std::uint32_t v) { live = v; }, 8}, 8, fields);
    panel.show();
    QLineEdit* e = panel.Row(0)->Edit();
    EXPECT_EQ(e->toolTip(), "2-12");
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "1");
    QTest::keyClicks(e, "5");  // 15 > 12: the last accepted text comes back, selected
    EXPECT_EQ(e->text(), "1");
    EXPECT_TRUE(e->hasSelectedText());
    EXPECT_EQ(panel.Working(0), 1u);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(panel.Working(0), 0u);  // an empty edit reads 0
    panel.WriteBack();
    EXPECT_EQ(live, 0u);
}

TEST_F(CommonOptionDialog, SectorListIsCheckedBeforeAnythingIsStored) {
    auto d = Open();
    StatusRegPanel* sr = Container().statusRegs.at(0);
    sr->EditBit(0, 1);
    QLineEdit* list = Container().sectorLists.at(0)->Edit();
    EXPECT_EQ(list->toolTip(), "0-63(max.)");
    list->selectAll();
    QTest::keyClicks(list, "64");
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Wrong data input");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->Valid, 0);
    EXPECT_EQ(family.list, "0-1");
    EXPECT_EQ(family.status, 0x02);
    EXPECT_TRUE(list->hasSelectedText());

    list->selectAll();
    QTest::keyClicks(list, "5,1-3");
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    EXPECT_EQ(family.list, "1-3,5");
    EXPECT_EQ(family.status, 0x82);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(CommonOptionDialog, NormalisedListThatDoesNotFitIsRefusedNotCut) {
    std::string stored = "1";
    SectorListPanel panel("Blocks", "", -1,
                          TextStore{[&] { return stored; }, [&](const std::string& t) { stored = t; }, 4});
    panel.show();
    EXPECT_TRUE(panel.Edit()->toolTip().isEmpty());
    panel.Edit()->setText("all");  // 0-998
    EXPECT_EQ(panel.Validate(), -1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("too long"), std::string::npos);
    EXPECT_EQ(stored, "1");
    panel.Edit()->setText("998");
    EXPECT_EQ(panel.Validate(), 1);
    panel.WriteBack();
    EXPECT_EQ(stored, "998");
}

TEST_F(CommonOptionDialog, PasswordValueTakesSixteenHexDigits) {
    std::uint64_t pwd = 0x0123456789ABCDEFull;
    Value64Panel panel(
        "Password Register (OTP)", "PWDR[63:0]", [&] { return pwd; }, [&](std::uint64_t v) { pwd = v; });
    panel.show();
    QLineEdit* e = panel.Edit();
    EXPECT_EQ(e->text(), "0123456789ABCDEF");
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "fedcba9876543210ff");  // the two digits beyond 16 do not fit
    EXPECT_EQ(e->text(), "FEDCBA9876543210");
    panel.WriteBack();
    EXPECT_EQ(pwd, 0xFEDCBA9876543210ull);
    e->selectAll();
    QTest::keyClicks(e, "xyz");  // no hexadecimal digit: dropped
    EXPECT_EQ(e->text(), "FEDCBA9876543210");
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "");
    panel.WriteBack();
    EXPECT_EQ(pwd, 0u);
}

TEST_F(CommonOptionDialog, AlgorithmWithoutContainerShowsNoAreasAndKeepsTheMask) {
    InitDevOption(kOptDefaults);  // the previous device's areas stay behind
    PrcStr.Mask = 0x0005;
    CurDev.Algo = 587;
    auto d = Open();
    EXPECT_EQ(d->Scroll(), nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(d->AreaBox(i)->isVisible());
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    EXPECT_EQ(PrcStr.Mask, 0x0005);
}

TEST_F(CommonOptionDialog, ContainerIsBuiltAfreshAndPanelsFollowTheDevice) {
    CurDevEntry.Name = "W25Q80OTP";
    {
        auto d = Open();
        EXPECT_EQ(Container().notes.size(), 1u);
    }
    CurDevEntry.Name = "W25Q80";
    int before = family.inits;
    auto d = Open();
    EXPECT_EQ(family.inits, before + 1);
    EXPECT_TRUE(Container().notes.empty());
}

TEST_F(CommonOptionDialog, TallContainerScrollsAndTheWheelOverAChoiceScrollsIt) {
    Y3Family f;
    f.maskField = Store::Session(&family.mask, 16);
    f.Init = [](int) { AreaCount = 0; };
    f.MakeContainer = [] {
        ContainerDesc d;
        for (int i = 0; i < 40; ++i) {
            RegisterDesc reg;
            reg.title = "Register " + std::to_string(i);
            reg.live = Store{[] { return family.config; }, [](std::uint32_t v) { family.config = v; }, 8};
            reg.fields.assign(std::begin(kConfigFields), std::end(kConfigFields));
            d.panels.push_back({reg, nullptr});
        }
        return std::make_unique<DescribedContainer>(d);
    };
    RegisterY3Family(kFixtureAlgo, std::move(f));
    auto d = Open();
    QApplication::processEvents();
    int limit = QApplication::primaryScreen()->availableGeometry().height() - 100;
    EXPECT_LE(d->height(), limit);
    QScrollBar* bar = d->Scroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QComboBox* drive = Container().registers.at(0)->Row(0)->Combo();
    QWheelEvent wheel(QPointF(5, 5), drive->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(drive, &wheel);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(drive->currentIndex(), 0);
    EXPECT_FALSE(d->AreaBox(0)->isVisible());  // no areas: no check boxes
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    EXPECT_EQ(PrcStr.Mask, 0);
}

TEST_F(CommonOptionDialog, OptionCommandOpensTheCommonDialog) {
    HwModel = 8;
    PrcStr.Mask = 1;
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<OptY3MainDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->AreaBox(1)->setChecked(true);
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ShowDevOption(kFixtureAlgo), 1);
    EXPECT_EQ(PrcStr.Mask, 3);
    EXPECT_EQ(OptY3Form, nullptr);
}

// The common dialog and its panels carry their class names as object names.
TEST_F(CommonOptionDialog, DialogAndPanelsCarryTheirClassNames) {
    std::uint32_t live = 0;
    std::string text;
    std::uint64_t value = 0;
    const Store store{[&] { return live; }, [&](std::uint32_t v) { live = v; }, 8};
    const BitFieldDesc fields[] = {{7, 0, 0, "LATENCY : Read latency", nullptr, 1, 2, 12}, {kBitFieldEnd}};
    RegisterPanel reg("Latency", 8, true, nullptr);
    reg.AddFields(store, 8, fields);
    const std::pair<QObject*, const char*> rows[] = {
        {new OptY3MainDialog(true), "TFormOptY3Main"},
        {new ChoiceRow("&Insertion test", store, {"Disabled", "Enabled"}), "TFormY3_Cb"},
        {&reg, "TFormY3_Cb32n"},
        {reg.Row(0), "TFormY3_Cb32"},
        {new StatusRegPanel("Status", BitNames8{}, 0, 0xFF, store), "TFormY3_SR8"},
        {new Value64Panel(
             "Password", "PWDR[63:0]", [&] { return value; }, [&](std::uint64_t v) { value = v; }),
         "TFormY3_Edit64"},
        {new SectorListPanel("Blocks", "", -1,
                             TextStore{[&] { return text; }, [&](const std::string& t) { text = t; }, 4}),
         "TFormY3_EditBp"},
        {new NotePanel(" Note "), "TFormY3_Note"},
    };
    for (const auto& [object, name] : rows) {
        EXPECT_EQ(object->objectName().toStdString(), name);
        if (object != &reg && object != reg.Row(0)) delete object;
    }
}

}  // namespace
}  // namespace fennick
