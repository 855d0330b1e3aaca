#include "ui/dialogs/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "buffer/auto_inc_serial.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/password.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"
#include "ui/commands.h"
#include "ui/dialogs/settings_commands.h"

namespace fennick {
namespace {

template <typename T>
T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void Click(QWidget* w, const char* name) { QTest::mouseClick(Child<QAbstractButton>(w, name), Qt::LeftButton); }

// Replaces an edit's text by typing, then leaves the edit.
void Type(QWidget* w, const char* name, const QString& text) {
    auto* e = Child<QLineEdit>(w, name);
    QWidget* window = e->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetServices();
        ResetCurrentDevice();
        BindCfgDevice({});
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        HwModel = 4;  // a USB model
        ChipStart = ChipEnd = BufStart = BufEnd = 0;
        LoadFileOffset = LoadBufStart = SaveBufStart = SaveBufEnd = 0;
        CurDev.Size = 0x10000;
        CurDev.DataWidth = 8;
        ChkHooks().DisableMenus = [this] { ++checksums; };
    }
    void TearDown() override {
        ChkHooks() = {};
        FreeBuffers();
        ResetProgramState();
    }

    test::RecordingFrontend ui;
    test::TempDir dir;
    int checksums = 0;
};

TEST_F(SettingsDialog, OkStoresEveryFieldAtItsOffsetAndTheFileKeepsThem) {
    HwModel = 0;  // parallel port: the port page, insertion test enabled
    svSound.Set(1);
    svIdCheck.Set(1);
    svBufClearBeforeLoad.Set(1);
    svBlankBeforePgm.Set(1);
    svVfyAfterPgm.Set(1);
    svInsertTest.Set(1);
    TCfgOpt d;
    d.show();
    for (const char* box : {"CheckBoxEraseBeforeProgramming", "CheckBoxVerifyAfterReading", "CheckBoxByteOrderSwapping",
                            "CheckBox32bitChecksum", "CheckBoxCheckSumDevice", "CheckBoxAutoInc"})
        Child<QCheckBox>(&d, box)->click();
    for (const char* box :
         {"CheckBoxSound", "CheckBoxDeviceIdCheck", "CheckBoxBufferClearBeforeFileLoading",
          "CheckBoxBlankCheckBeforeProgramming", "CheckBoxVerifyAfterProgramming", "CheckBoxInsertionTest"})
        Child<QCheckBox>(&d, box)->click();  // on at first run: turned off
    Child<QRadioButton>(&d, "ChecksumSelect1")->click();
    Child<QCheckBox>(&d, "CheckBoxCrcChecksumEnable")->click();
    Child<QCheckBox>(&d, "CheckBoxCrcChecksum32")->click();
    Child<QRadioButton>(&d, "Port4")->click();
    Child<QRadioButton>(&d, "Split2")->click();
    Child<QRadioButton>(&d, "Gang3")->click();
    Child<QSlider>(&d, "TrackBar1")->setValue(7);
    Child<QLineEdit>(&d, "EditPortAddr")->setText("2E8");
    Child<QLineEdit>(&d, "EditFill")->setText("A5");
    Child<QLineEdit>(&d, "EditAutoIncStart")->setText("FFF0");
    Child<QLineEdit>(&d, "EditAutoIncEnd")->setText("FFF3");
    Child<QLineEdit>(&d, "EditAutoIncValue")->setText("3");
    d.Tabs()->setCurrentIndex(5);
    Click(&d, "BitBtnOk");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(LptPortIdx, 4);
    EXPECT_EQ(LptBase, 0x2E8);
    EXPECT_EQ(SplitMode, 2);
    EXPECT_EQ(GangIdx, 3);
    EXPECT_EQ(DefaultBufValue, 0xA5);
    EXPECT_EQ(checksums, 1);  // CRC display switched on: recomputed at once

    const std::string path = dir.File("fq.cfg");
    ASSERT_EQ(SaveCfgFile(path, CfgKind::Settings), kCfgOk);
    auto file = ReadWholeFile(path, 1 << 20);
    ASSERT_TRUE(file);
    auto at = [&](std::size_t o) { return (*file)[o]; };
    auto at16 = [&](std::size_t o) { return at(o) | (at(o + 1) << 8); };
    struct Expect {
        std::size_t offset;
        int value;
    };
    for (auto [offset, value] : std::initializer_list<Expect>{
             {16779, 1}, {16780, 0}, {17130, 1}, {17141, 0x11}, {17269, 5}, {17272, 0}, {17335, 1},
             {17336, 0}, {17337, 0}, {17338, 0}, {17339, 1},    {17340, 0}, {17341, 1}, {17342, 0},
             {17404, 1}, {17405, 1}, {128, 2},   {129, 0xA5},   {130, 4},   {133, 3}})
        EXPECT_EQ(at(offset), value) << "offset " << offset;
    EXPECT_EQ(at16(24576), 0xFFF0);
    EXPECT_EQ(at16(24578), 0xFFF3);
    EXPECT_EQ(at16(24580), 3);
    EXPECT_EQ(at16(24680), 0x2E8);
    EXPECT_EQ(at(28788) | (at(28789) << 8), 700);

    // A restart reads them back.
    SvRecord.Clear();
    ASSERT_EQ(LoadCfgFile(path, CfgKind::Settings), kCfgOk);
    EXPECT_EQ(svAutoIncEnd.Get(), 0xFFF3);
    EXPECT_EQ(svPortSpeed.Get(), 700u);
    EXPECT_EQ(svCrcMask.Get(), 0x11);
}

TEST_F(SettingsDialog, CancelChangesNoSetting) {
    svAutoIncStart.Set(0x10);
    svSound.Set(1);
    svPortAddr.Set(0x278);
    ChipEnd = 0xFF;
    TCfgOpt d;
    d.show();
    SvImage before = SvRecord;
    Child<QCheckBox>(&d, "CheckBoxSound")->click();
    Child<QCheckBox>(&d, "CheckBoxCrcChecksumEnable")->click();
    Child<QRadioButton>(&d, "Split1")->click();
    d.Tabs()->setCurrentIndex(5);
    Type(&d, "EditAutoIncStart", "1234");
    Type(&d, "EditChipEnd", "7F");
    Click(&d, "bitbtnClose");
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Only the window's place and page are remembered.
    svCfgTop.Set(svCfgTop.Get(before), SvRecord);
    svCfgLeft.Set(svCfgLeft.Get(before), SvRecord);
    svCfgTab.Set(svCfgTab.Get(before), SvRecord);
    EXPECT_TRUE(SvRecord.bytes == before.bytes);
    EXPECT_EQ(ChipEnd, 0xFFu);
    EXPECT_EQ(SplitMode, 0);
    EXPECT_EQ(checksums, 0);
}

TEST_F(SettingsDialog, AutoIncrementAddressAboveFFFFIsRefused) {
    svAutoIncStart.Set(0x20);
    TCfgOpt d;
    d.show();
    d.Tabs()->setCurrentIndex(5);
    Type(&d, "EditAutoIncStart", "10000");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Warning");
    EXPECT_EQ(Child<QLineEdit>(&d, "EditAutoIncStart")->text(), "20");
    // Typed without leaving the edit, OK refuses too and keeps the dialog open.
    Child<QCheckBox>(&d, "CheckBoxAutoInc")->setFocus();
    Child<QLineEdit>(&d, "EditAutoIncEnd")->setText("12345678");
    Click(&d, "BitBtnOk");
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(svAutoIncEnd.Get(), 0);
    Type(&d, "EditAutoIncEnd", "FFFF");
    Click(&d, "BitBtnOk");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(svAutoIncStart.Get(), 0x20);
    EXPECT_EQ(svAutoIncEnd.Get(), 0xFFFF);
}

TEST_F(SettingsDialog, DeviceRangeAndBufferEnd) {
    struct Case {
        int split, width;
        const char *start, *end, *bufStart;
        std::uint32_t bufEnd;  // 0: the range is refused
    };
    const Case cases[] = {
        {1, 8, "0", "FF", "0", 0x1FF},   // Even
        {0, 16, "0", "FF", "0", 0x1FF},  // 16-bit device, Byte
        {3, 8, "10", "1F", "100", 0x100 + 4 * 0xF + 3},
        {0, 8, "0", "FFFF", "0", 0xFFFF},  // the whole device
        {0, 8, "0", "10000", "0", 0},      // end past the device
        {0, 8, "20000", "80", "0", 0},     // start past the device
        {0, 8, "80000", "1000", "0", 0},   // start above end, both past the device
        {0, 8, "90", "80", "0", 0},        // start above end
    };
    for (const Case& c : cases) {
        CurDev.DataWidth = static_cast<std::uint8_t>(c.width);
        ChipStart = 0x40, ChipEnd = 0x4F, BufEnd = 0x4F;  // the range stored before
        ui.boxes.clear();
        TCfgOpt d;
        d.show();
        Child<QRadioButton>(&d, QString("Split%1").arg(c.split).toUtf8())->click();
        d.Tabs()->setCurrentIndex(4);
        Type(&d, "EditChipStart", c.start);
        Type(&d, "EditChipEnd", c.end);
        Type(&d, "EditBufferStart", c.bufStart);
        // Leaving an edit changes neither end of the range.
        EXPECT_EQ(Child<QLineEdit>(&d, "EditChipStart")->text(), c.start);
        EXPECT_EQ(Child<QLineEdit>(&d, "EditChipEnd")->text(), c.end);
        if (c.bufEnd != 0) {
            EXPECT_EQ(Child<QLineEdit>(&d, "EditBufferEnd")->text(), QString::number(c.bufEnd, 16).toUpper());
        }
        d.Tabs()->setCurrentIndex(0);
        Click(&d, "BitBtnOk");
        if (c.bufEnd != 0) {
            EXPECT_FALSE(d.isVisible());
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_EQ(BufEnd, c.bufEnd) << c.start << " " << c.end;
            continue;
        }
        // Refused with a word, on the address page; nothing is stored.
        EXPECT_TRUE(d.isVisible()) << c.start << " " << c.end;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.start << " " << c.end;
        EXPECT_NE(ui.boxes[0].text.find("Device "), std::string::npos) << ui.boxes[0].text;
        EXPECT_EQ(d.Tabs()->currentIndex(), 4);
        EXPECT_EQ(ChipStart, 0x40u);
        EXPECT_EQ(ChipEnd, 0x4Fu);
        EXPECT_EQ(BufEnd, 0x4Fu);
        EXPECT_EQ(SplitMode, 0);
    }
}

TEST_F(SettingsDialog, BufferRangePastTwoGigabytesIsRefused) {
    CurDev.Size = 0x40000000;
    TCfgOpt d;
    d.show();
    Child<QRadioButton>(&d, "Split3")->click();
    Type(&d, "EditChipEnd", "3FFFFFFF");  // four buffer bytes a device byte
    Click(&d, "BitBtnOk");
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ChipEnd, 0u);
}

TEST_F(SettingsDialog, ModelDecidesTheControls) {
    struct Case {
        int model;
        bool port, usb, insertion, startButton;
        int gangs;
    };
    for (const Case& c : {Case{0, true, false, true, false, 8}, Case{1, true, false, false, false, 4},
                          Case{4, false, true, true, true, 8}}) {
        HwModel = c.model;
        GangIdx = 2;
        TCfgOpt d;
        d.show();
        EXPECT_EQ(!Child<QWidget>(&d, "RadioGroupPort")->isHidden(), c.port) << c.model;
        EXPECT_EQ(!Child<QWidget>(&d, "GroupBoxPortSpeed")->isHidden(), c.port);
        EXPECT_EQ(!Child<QWidget>(&d, "GroupBoxUsbOpt")->isHidden(), c.usb);
        EXPECT_EQ(Child<QWidget>(&d, "CheckBoxInsertionTest")->isEnabled(), c.insertion);
        EXPECT_EQ(Child<QWidget>(&d, "CheckBoxStartButton")->isEnabled(), c.startButton);
        EXPECT_EQ(d.findChild<QRadioButton*>(QString("Gang%1").arg(c.gangs - 1)) != nullptr, true);
        EXPECT_EQ(d.findChild<QRadioButton*>(QString("Gang%1").arg(c.gangs)), nullptr);
        EXPECT_EQ(Child<QWidget>(&d, "RadioGroupGang")->isEnabled(), c.port);
        EXPECT_EQ(GangIdx, c.port ? 2 : 0);
    }
    // A port address never set is shown and stored as 378.
    HwModel = 0;
    TCfgOpt d;
    EXPECT_EQ(Child<QLineEdit>(&d, "EditPortAddr")->text(), "378");
    EXPECT_EQ(svPortAddr.Get(), 0x378);
}

TEST_F(SettingsDialog, CrcKindsAloneRecomputeNothing) {
    TCfgOpt d;
    d.show();
    EXPECT_FALSE(Child<QCheckBox>(&d, "CheckBoxCrcChecksum16")->isEnabled());
    Child<QCheckBox>(&d, "CheckBoxCrcChecksum16")->setChecked(true);
    Click(&d, "BitBtnOk");
    EXPECT_EQ(svCrcMask.Get(), 0x02);
    EXPECT_EQ(checksums, 0);
}

TEST_F(SettingsDialog, MasterSocketGoesToTheProgrammerOnlyWhenConnected) {
    std::vector<int> switched;
    Svc().ProgrammerSerials = [] { return std::vector<std::string>{"A1000001", "A1000002"}; };
    Svc().SelectMasterProgrammer = [&](int row) {
        switched.push_back(row);
        return 1;
    };
    for (int connected : {0, 1}) {
        HwConnected = connected;
        TCfgOpt d;
        d.show();
        auto* combo = Child<QComboBox>(&d, "ComboBoxMasterSocket");
        ASSERT_EQ(combo->count(), 2);
        combo->setCurrentIndex(1);
        Click(&d, "BitBtnOk");
        EXPECT_EQ(svMasterSocket.Get(), connected);
    }
    EXPECT_EQ(switched, std::vector<int>{1});
}

// --- Serial number ------------------------------------------------------------

TEST_F(SettingsDialog, SerialNumberCountsUpAndCarriesTowardsTheEnd) {
    struct Case {
        std::uint16_t start, end;
        std::uint8_t inc;
        std::vector<std::uint8_t> before, after;  // bytes from the lower address up
        std::uint16_t low;
    };
    const Case cases[] = {
        {0x10, 0x13, 1, {0xFF, 0xFF, 0x00, 0x00}, {0x00, 0x00, 0x01, 0x00}, 0x10},
        {0x13, 0x10, 1, {0x00, 0x00, 0xFF, 0xFF}, {0x00, 0x01, 0x00, 0x00}, 0x10},  // runs downwards
        {0x20, 0x20, 0x10, {0xF8, 0x55}, {0x08, 0x55}, 0x20},                       // one byte, no carry
        {0x30, 0x31, 2, {0xFF, 0xFF, 0x77}, {0x01, 0x00, 0x77}, 0x30},              // carry out is lost
    };
    svAutoInc.Set(1);
    for (const Case& c : cases) {
        svAutoIncStart.Set(c.start);
        svAutoIncEnd.Set(c.end);
        svAutoIncValue.Set(c.inc);
        for (std::size_t i = 0; i < c.before.size(); ++i) SetBufByte(c.low + i, c.before[i]);
        CalcAutoIncSerial();
        for (std::size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(GetBufByte(c.low + i), c.after[i]) << "start " << c.start << " byte " << i;
    }
    EXPECT_EQ(checksums, 4);
    svAutoInc.Set(0);
    CalcAutoIncSerial();
    EXPECT_EQ(GetBufByte(0x30), 0x01);
}

// --- Commands -----------------------------------------------------------------

TEST_F(SettingsDialog, EveryDialogOpensFromItsCommand) {
    ClearCommands();
    RegisterSettingsDialogCommands();
    Svc().AlgoGroup = [] { return 0; };
    ASSERT_TRUE(SetPassword("key"));  // the supervisor-mode command needs one
    struct Case {
        const char* command;
        const char* dialog;
    };
    for (const Case& c : {Case{"SmConfigOption", "CfgOpt"}, Case{"SmChangeAlgorithm", "ChangeAlgorithm1"},
                          Case{"SmAutoMenuOption", "FormAutoPgmOpt"}, Case{"SmSetPassword", "FormSetPassword"},
                          Case{"SmSupervisorMode", "FormSupervisorMode"}}) {
        QString shown;
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) return;
            shown = w->objectName();
            static_cast<QDialog*>(w)->reject();
        });
        EXPECT_TRUE(RunCommand(c.command));
        EXPECT_EQ(shown, c.dialog) << c.command;
    }
    EXPECT_TRUE(Svc().OptEncryption);
    EXPECT_TRUE(Svc().ShowPgmOption);
    ClearCommands();
}

}  // namespace
}  // namespace fennick
