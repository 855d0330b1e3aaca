#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/device_entry.h"
#include "core/password.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"
#include "ui/dialogs/auto_option_dialog.h"
#include "ui/dialogs/change_algorithm_dialog.h"
#include "ui/dialogs/encryption_dialog.h"
#include "ui/dialogs/password_dialogs.h"
#include "ui/dialogs/program_option_dialog.h"
#include "ui/editors/cell_grid.h"
#include "ui/editors/signature_dialogs.h"
#include "ui/file_commands.h"

namespace fennick {
namespace {

template <typename T>
T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void Activate(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// Replaces an edit's text by typing, then leaves the edit.
void Type(QWidget* w, const char* name, const QString& text) {
    auto* e = Child<QLineEdit>(w, name);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

void Click(QWidget* w, const char* name) { QTest::mouseClick(Child<QWidget>(w, name), Qt::LeftButton); }

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetServices();
        ResetCurrentDevice();
        ResetFileCommands();
        ChipStart = ChipEnd = BufStart = BufEnd = 0;
    }
    void TearDown() override { ResetFileCommands(); }
    test::RecordingFrontend ui;
    test::TempDir dir;
};

// --- Change algorithm ----------------------------------------------------------

TEST_F(Dialogs, VoltagesAreShownAndParsedInVolts) {
    struct Case {
        std::uint32_t value;
        const char* text;
    };
    for (auto [value, text] : {Case{1205, "12.05"}, Case{500, "5.00"}, Case{0, "None"}})
        EXPECT_EQ(FmtVolt(value), text);
    for (auto [value, text] : {Case{1200, "12"}, Case{1250, "12.5"}, Case{1205, "12.05"}, Case{1205, "12.056"},
                               Case{1200, "12."}, Case{50, ".5"}})
        EXPECT_EQ(ParseVolt(text), value) << text;
}

TEST_F(Dialogs, GroupNineStacksFourRows) {
    TChangeAlgorithm1 d(9);
    for (int code = 0; code < kChgAlgoParams; ++code) {
        const int expected = code == 0 ? 0 : (code >= 2 && code <= 4 ? code - 1 : -1);
        EXPECT_EQ(d.RowOf(code), expected) << code;
        EXPECT_EQ(!d.Edit(code)->isHidden(), expected >= 0) << code;
    }
    TChangeAlgorithm1 none(kChgAlgoNoGroup);
    for (int code = 0; code < kChgAlgoParams; ++code) EXPECT_TRUE(none.Edit(code)->isHidden());
}

TEST_F(Dialogs, OutOfRangeParameterIsRefusedWithAMessage) {
    pg.Vccp = 1205;
    pg.Vpp = 1250;
    pg.VccN = 50;
    pg.Retry = 10;
    pg.Topwpm = 1;
    TChangeAlgorithm1 d(0);
    Activate(&d);
    EXPECT_EQ(d.Edit(0)->text(), "12.05");
    struct Case {
        const char* edit;
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {"EditVpp", "12", false},       {"EditVpp", "26", true},      {"EditVccp", "7.01", true},
        {"EditReadVcc", "4.55", false}, {"EditRetry", "0", true},     {"EditPulseMul", "0", false},
        {"EditPulseMul", "2", true},    {"EditVpp", "12.056", false},
    };
    for (const Case& c : cases) {
        const std::size_t boxes = ui.boxes.size();
        Type(&d, c.edit, c.text);
        EXPECT_EQ(ui.boxes.size(), boxes + (c.refused ? 1 : 0)) << c.edit << " " << c.text;
    }
    EXPECT_EQ(pg.Vpp, 1205);
    EXPECT_EQ(pg.Vccp, 1205);  // untouched by every exit
    EXPECT_EQ(pg.VccN, 45);
    EXPECT_EQ(pg.Retry, 10);
    EXPECT_EQ(pg.Topwpm, 0);
    EXPECT_EQ(Child<QLineEdit>(&d, "EditRetry")->text(), "10");
    // Letters cannot be typed.
    Type(&d, "EditPage", "x");
    EXPECT_EQ(pg.Page, 0);
}

// --- Auto options --------------------------------------------------------------

TEST_F(Dialogs, AutoStepsFollowTheDeviceAndOkStoresTheChecked) {
    HwModel = 9;
    AutoMask = SvField<std::uint16_t>{AutoMaskOffset(HwModel)};
    CurDev.OpFlags = kOpBlank | kOpProgram | kOpVerify | kOpSecurity;
    DevType = 0;
    AutoMask.Set(0x4000 | 0x0002 | 0x8000);
    TFormAutoPgmOpt d;
    d.show();
    auto* erase = Child<QCheckBox>(&d, "CheckBoxErase");
    auto* vector = Child<QCheckBox>(&d, "CheckBoxVectorTest");
    EXPECT_EQ(Child<QCheckBox>(&d, "CheckBoxSecurity")->text(), "Pr&otect");
    EXPECT_FALSE(erase->isEnabled());
    EXPECT_TRUE(vector->isChecked());  // checked and disabled
    EXPECT_FALSE(vector->isEnabled());
    QTest::keyClick(Child<QCheckBox>(&d, "CheckBoxVerify"), Qt::Key_Space);
    Click(&d, "BitBtnOk");
    // Models 8 to 10 share one word; the vector step is dropped for a memory.
    EXPECT_EQ(SvField<std::uint16_t>{AutoMaskOffset(8)}.Get(), 0x8000 | 0x0002 | 0x0008);

    DevType = 1;
    TFormAutoPgmOpt fuseMap;
    fuseMap.show();
    EXPECT_EQ(Child<QCheckBox>(&fuseMap, "CheckBoxSecurity")->text(), "&Security");
    for (QCheckBox* b : fuseMap.findChildren<QCheckBox*>()) b->setChecked(false);
    Click(&fuseMap, "BitBtnOk");
    EXPECT_EQ(AutoMask.Get(), 0x8000);
}

TEST_F(Dialogs, AutoOptionsCancelStoresNothing) {
    HwModel = 5;
    AutoMask = SvField<std::uint16_t>{AutoMaskOffset(HwModel)};
    CurDev.OpFlags = kOpProgram;
    AutoMask.Set(0x8002);
    TFormAutoPgmOpt d;
    d.show();
    Child<QCheckBox>(&d, "CheckBoxProgram")->setChecked(false);
    Click(&d, "BitBtnCancel");
    EXPECT_EQ(SvField<std::uint16_t>{24672}.Get(), 0x8002);  // model 5's word
}

// --- Passwords -----------------------------------------------------------------

TEST_F(Dialogs, SetPasswordFirstChangeAndRemove) {
    {
        TFormSetPassword d;
        d.show();
        EXPECT_FALSE(Child<QLineEdit>(&d, "LabeledEditCurrentPassword")->isEnabled());
        Click(&d, "BitBtnOk");
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "A password must be entered, Try again.");
        Child<QLineEdit>(&d, "LabeledEditPassword")->setText("Line7");
        Child<QLineEdit>(&d, "LabeledEditPasswordVerify")->setText("line7");
        Click(&d, "BitBtnOk");
        EXPECT_EQ(ui.boxes.back().text, "Unmatched password, Try again.");
        EXPECT_TRUE(d.isVisible());
        QTest::keyClicks(Child<QLineEdit>(&d, "LabeledEditPasswordVerify"), "");
        Child<QLineEdit>(&d, "LabeledEditPasswordVerify")->setText("Line7");
        Click(&d, "BitBtnOk");
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(CheckPassword("Line7"));
    EXPECT_FALSE(PasswordIsPlainText());
    EXPECT_TRUE(ui.log.empty());  // the first password is not logged
    {
        TFormSetPassword d;
        d.show();
        EXPECT_TRUE(Child<QLineEdit>(&d, "LabeledEditCurrentPassword")->isEnabled());
        Child<QLineEdit>(&d, "LabeledEditCurrentPassword")->setText("line7");  // case differs
        Click(&d, "BitBtnOk");
        EXPECT_EQ(ui.boxes.back().text, "Unmatched password, Try again.");
        Child<QLineEdit>(&d, "LabeledEditCurrentPassword")->setText("Line7");
        Click(&d, "BitBtnOk");  // empty new password and confirmation: removed
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(HasPassword());
    EXPECT_TRUE(ui.LogHas("Password is activated."));
}

TEST_F(Dialogs, SupervisorModeSwitchesWithTheRightPassword) {
    ASSERT_TRUE(SetPassword("Sup3r"));
    svProductionMode.Set(1);
    TFormSupervisorMode d;
    d.show();
    for (const char* wrong : {"", "sup3r"}) {
        Child<QLineEdit>(&d, "LabeledEditPassword")->setText(wrong);
        Click(&d, "BitBtnOk");
        EXPECT_TRUE(d.isVisible());
    }
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "A password must be entered, Try again.");
    EXPECT_EQ(ui.boxes[1].text, "Unmatched password, Try again.");
    EXPECT_EQ(ui.boxes[1].caption, "Warning");
    EXPECT_EQ(svProductionMode.Get(), 1);
    Child<QLineEdit>(&d, "LabeledEditPassword")->setText("Sup3r");
    Click(&d, "BitBtnOk");
    EXPECT_EQ(svProductionMode.Get(), 0);
    EXPECT_TRUE(ui.LogHas("Supervisor mode is ON."));
}

// --- Encryption ----------------------------------------------------------------

class Encryption : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        for (int i = 0; i < 128; ++i) EncTable[i] = static_cast<std::uint8_t>(i);
        CurDev.Algo = 100;
        pg.EncSize = 64;
        pg.Retry = 10;
    }
};

TEST_F(Encryption, CaretWrapsAndTypingSetsNibbles) {
    TEncryption1 d;
    Activate(&d);
    EncTableWidget* table = d.Grid();
    QWidget* g = table->Grid();
    auto caret = [&] { return std::pair(table->EncRow(), table->EncPos()); };
    QTest::keyClick(g, Qt::Key_Left);
    EXPECT_EQ(caret(), std::pair(7, 46));
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_EQ(caret(), std::pair(0, 0));
    QTest::keyClick(g, Qt::Key_Right);
    QTest::keyClick(g, Qt::Key_Right);  // over the blank after the first byte
    EXPECT_EQ(table->EncPos(), 3);
    QTest::keyClick(g, Qt::Key_Left);
    EXPECT_EQ(table->EncPos(), 1);
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(table->EncRow(), 7);
    // Byte 15 of row 0, second digit: the caret goes on to row 1.
    table->SetCaret(0, 46);
    QTest::keyClicks(g, "c");
    EXPECT_EQ(EncTable[15], 0x0C);
    EXPECT_EQ(caret(), std::pair(1, 0));
    QTest::keyClicks(g, "a5z");
    EXPECT_EQ(EncTable[16], 0xA5);
    EXPECT_EQ(EncTable[17], 17);
    EXPECT_EQ(table->EncPos(), 3);
    // Bytes past the table size are shown and edited too.
    table->SetCaret(7, 45);
    QTest::keyClicks(g, "0");
    EXPECT_EQ(EncTable[127], 0x0F);
}

TEST_F(Encryption, PulseCountIsHeldToItsRange) {
    TEncryption1 d;
    Activate(&d);
    auto* pulse = Child<QSpinBox>(&d, "EditPulseCount");
    for (auto [typed, stored] : {std::pair{"30", 25}, std::pair{"1", 5}, std::pair{"12", 12}}) {
        pulse->setFocus();
        pulse->selectAll();
        QTest::keyClicks(pulse, typed);
        QTest::keyClick(pulse, Qt::Key_Tab);
        EXPECT_EQ(pg.Retry, stored) << typed;
        EXPECT_EQ(pulse->value(), stored);
    }
}

TEST_F(Encryption, RowsFollowTheAlgorithm) {
    struct Case {
        std::uint32_t algo;
        std::uint8_t subAlgo1;
        int levels;
        bool pulse, watchdog, optionPanel, configPanel;
    };
    const Case cases[] = {
        {100, 0, 3, true, false, false, false},   {100, 0xC0, 2, true, false, true, false},
        {129, 0, 2, false, false, false, false},  {330, 0, 3, false, true, false, false},
        {107, 0x40, 3, true, false, false, true},
    };
    for (const Case& c : cases) {
        CurDev.Algo = c.algo;
        SubAlgo1 = c.subAlgo1;
        pg.Retry = 3;
        TEncryption1 d;
        d.show();
        EXPECT_EQ(Child<QComboBox>(&d, "ComboBoxSecMode")->count(), c.levels) << c.algo;
        EXPECT_EQ(!Child<QWidget>(&d, "EditPulseCount")->parentWidget()->isHidden(), c.pulse) << c.algo;
        EXPECT_EQ(!Child<QWidget>(&d, "ComboBoxWatchDogPOR")->parentWidget()->isHidden(), c.watchdog);
        EXPECT_EQ(!Child<QWidget>(&d, "Panel3")->isHidden(), c.optionPanel) << c.algo;
        EXPECT_EQ(!Child<QWidget>(&d, "Panel4")->isHidden(), c.configPanel) << c.algo;
        // A change of another control leaves a hidden pulse count as it was.
        Child<QComboBox>(&d, "ComboBoxEncMode")->setCurrentIndex(1);
        Child<QComboBox>(&d, "ComboBoxEncMode")->activated(1);
        EXPECT_EQ(pg.Retry, c.pulse ? 5 : 3) << c.algo;
    }
    EXPECT_EQ(svEncMode.Get(), 1);
}

TEST_F(Encryption, LoadAndSaveMoveTheTableSizeAndReportFailures) {
    std::string answer;
    SetFileDialog([&](const FileDialogRequest& r) -> std::optional<FileDialogChoice> {
        EXPECT_EQ(r.filter, "Encryption File(*.enc)|*.enc");
        return FileDialogChoice{answer, 1};
    });
    TEncryption1 d;
    d.show();
    answer = dir.File("t.enc");
    Click(&d, "ButtonSave");
    auto saved = ReadWholeFile(answer, 1024);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 64u);
    EXPECT_EQ((*saved)[63], 63);

    std::vector<std::uint8_t> shortFile(10, 0xEE);
    ASSERT_TRUE(WriteFileAtomic(dir.File("s.enc"), shortFile));
    answer = dir.File("s.enc");
    Click(&d, "ButtonLoad");
    EXPECT_EQ(EncTable[9], 0xEE);
    EXPECT_EQ(EncTable[10], 10);  // past a short file: kept

    answer = dir.File("no/such/folder/x.enc");
    Click(&d, "ButtonSave");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("x.enc"), std::string::npos);
    // A size that the device data put outside the table is held to it.
    pg.EncSize = 4096;
    answer = dir.File("big.enc");
    Click(&d, "ButtonSave");
    EXPECT_EQ(FileSize(answer), std::optional<std::uint64_t>(128));
}

TEST_F(Encryption, ReadButtonRunsTheChipRoutineAndShowsWhatItRead) {
    std::vector<int> routines;
    Svc().EncOptionRoutine = [&](int r) {
        routines.push_back(r);
        OptionRegValue = 0x5A;
        return 1;
    };
    SubAlgo1 = 0x40;
    TEncryption1 d;
    d.show();
    Click(&d, "ButtonRead");
    EXPECT_EQ(Child<QLineEdit>(&d, "EditOptionRegister")->text(), "5A");
    HwModel = 3;
    Click(&d, "ButtonProgram");
    EXPECT_EQ(routines, (std::vector<int>{kEncRdOptionReg, kEncPgmOptionRegGang}));
    EXPECT_EQ(EncOptResult, 1);
    Svc().EncOptionRoutine = nullptr;
    Click(&d, "ButtonRead");
    EXPECT_EQ(EncOptResult, 0);
    EXPECT_TRUE(ui.LogHas("not available"));
}

// --- Program options -----------------------------------------------------------

TEST_F(Dialogs, ProgramOptionsShowAndEditTheSteps) {
    CurDev.OpFlags = kOpSecurity;
    CurDev.Size = 0x1000;
    Svc().BuildSectorTables = [] { return 8; };
    svProtOpt507.Set(0x82);
    svInsertTest.Set(1);
    svOtpBlockAddr[0].Set(0x1234);
    TFormPgmOption d;
    d.show();
    EXPECT_EQ(d.StatusText().split('\n').mid(0, 2), (QStringList{"Protect Sector(s)", "None."}));
    EXPECT_TRUE(d.StatusText().contains("OTP block address [85h] : 1234h"));
    EXPECT_TRUE(d.StatusText().contains("OTP block address [88h] : "));
    EXPECT_EQ(Child<QLineEdit>(&d, "LabeledEditInsTestInsertionTest")->text(), "Enabled");
    EXPECT_EQ(Child<QLabel>(&d, "LabelPgmPara1")->text(), "[x] Flash");

    // Outside edit mode a click changes nothing.
    QTest::mouseClick(Child<QLabel>(&d, "LabelPgmPara0"), Qt::LeftButton);
    EXPECT_EQ(Child<QLabel>(&d, "LabelPgmPara0")->text(), "[ ] All sectors unprotect");
    Click(&d, "SpeedButtonDevOperOptEdit");
    EXPECT_TRUE(d.EditMode());
    QTest::mouseClick(Child<QLabel>(&d, "LabelPgmPara0"), Qt::LeftButton);
    QTest::mouseClick(Child<QLabel>(&d, "LabelPgmPara1"), Qt::LeftButton);
    QTest::mouseClick(Child<QLineEdit>(&d, "LabeledEditInsTestInsertionTest"), Qt::LeftButton);
    // An end past the device is refused, not cut to fit: nothing is stored.
    ChipEnd = BufEnd = 0x7FF;
    Child<QLineEdit>(&d, "LabeledEditDeviceEnd")->setText("1000");  // the device size
    Click(&d, "BitBtnOk");
    EXPECT_TRUE(d.EditMode());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Device end 1000h lies beyond the device (last address FFFh).");
    EXPECT_EQ(Child<QLineEdit>(&d, "LabeledEditDeviceEnd")->text(), "1000");
    EXPECT_EQ(ChipEnd, 0x7FFu);
    EXPECT_EQ(svProtOpt507.Get(), 0x82);
    Child<QLineEdit>(&d, "LabeledEditDeviceEnd")->setText("FFF");
    Click(&d, "BitBtnOk");
    EXPECT_FALSE(d.EditMode());
    EXPECT_EQ(svProtOpt507.Get(), 0x81);  // bit 7 kept
    EXPECT_EQ(svInsertTest.Get(), 0);
    EXPECT_EQ(ChipEnd, 0xFFFu);
    EXPECT_EQ(BufEnd, 0xFFFu);

    for (int s : {0, 3, 5}) SectorProtByte.Get()[static_cast<std::size_t>(s)] = 1;
    SectorProtByte.Get()[9] = 1;     // past the device's sectors
    Click(&d, "SpeedButtonOption");  // the sector dialog is not available: refreshed anyway
    EXPECT_EQ(d.StatusText().split('\n').at(1), "0,3,5.");
}

TEST_F(Dialogs, ProgramOptionsCancelDiscardsAndNoSecurityShowsOnlyTheBlocks) {
    svProtOpt507.Set(0x82);
    TFormPgmOption d;
    d.show();
    EXPECT_EQ(d.StatusText().split('\n').size(), 4);
    Click(&d, "SpeedButtonDevOperOptEdit");
    QTest::mouseClick(Child<QLabel>(&d, "LabelPgmPara4"), Qt::LeftButton);
    Click(&d, "BitBtnCancel");
    EXPECT_EQ(Child<QLabel>(&d, "LabelPgmPara4")->text(), "[ ] Protection register lock");
    EXPECT_EQ(svProtOpt507.Get(), 0x82);
}

}  // namespace
}  // namespace fennick
