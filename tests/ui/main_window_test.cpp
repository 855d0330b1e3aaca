#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <thread>

#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_text.h"
#include "catalogue/packages.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "core/worker.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"
#include "support_qt/window_frame.h"
#include "ui/commands.h"
#include "ui/selection_hooks.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

// Every command name the window can run; each records that it ran.
const char* const kCommandNames[] = {
    "SmLoad",          "SmSave",       "SmExit",  "SmEditBuffer", "SmSelectByHistory",  "SmSelect",    "SmDeviceInfo",
    "SmBlankCheck",    "SmProgram",    "SmRead",  "SmVerify",     "SmDataCompare",      "SmErase",     "SmSecurity",
    "SmEncryption",    "SmPgmOption",  "SmAuto",  "SmReadID",     "SmTestHP",           "SmTestForm1", "SmHandlerMode",
    "SmY2Calibration", "SmVectorTest", "Reload0", "Reload5",      "SpeedButtonCounter",
};

// A row of the package table whose pin count passes the test.
int PackageWithPins(bool (*want)(int)) {
    for (int i = 0; i < kPinInfoRows; ++i)
        if (want(PinInfo(i).PinCount)) return i;
    ADD_FAILURE() << "no such package";
    return 0;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetLinks();
        ResetSelectionHooks();
        ClearCommands();
        SvRecord.Clear();
        ResetCurrentDevice();
        for (const char* n : kCommandNames) {
            std::string name = n;
            RegisterCommand(name, [this, name] { ran.push_back(name); });
        }
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        Form1 = nullptr;
        form.reset();
        ClearCommands();
        ResetServices();
        ResetLinks();
        ResetSelectionHooks();
    }

    bool Shown(const char* item) { return form->Item(item)->isVisible() && form->Item(item)->isEnabled(); }
    // Runs the key against the window; the command that ran, or "".
    std::string Key(QKeyCombination key, QWidget* target = nullptr) {
        ran.clear();
        QTest::keyClick(target ? target : form.get(), key.key(), key.keyboardModifiers());
        QApplication::processEvents();
        return ran.empty() ? std::string() : ran.back();
    }

    test::RecordingFrontend ui;
    std::unique_ptr<TForm1> form;
    std::vector<std::string> ran;
};

TEST_F(MainWindowTest, ShortcutsRunTheirCommands) {
    WritePathSlot(RecentFileSlot(0).Get(), "/data/a.hex", 1);
    WritePathSlot(RecentFileSlot(5).Get(), "/data/f.bin", 0);
    form->RebuildRecentMenus();
    form->EnableMenus(0xFFFF);
    struct Case {
        QKeyCombination key;
        const char* command;
    };
    const Case cases[] = {
        {Qt::Key_F3, "SmLoad"},
        {Qt::Key_F2, "SmSave"},
        {Qt::Key_F6, "SmEditBuffer"},
        {Qt::Key_F7, "SmSelectByHistory"},
        {Qt::CTRL | Qt::Key_F7, "SmSelect"},
        {Qt::CTRL | Qt::Key_F1, "SmDeviceInfo"},
        {Qt::CTRL | Qt::Key_B, "SmBlankCheck"},
        {Qt::CTRL | Qt::Key_P, "SmProgram"},
        {Qt::CTRL | Qt::Key_R, "SmRead"},
        {Qt::CTRL | Qt::Key_V, "SmVerify"},
        {Qt::CTRL | Qt::Key_D, "SmDataCompare"},
        {Qt::CTRL | Qt::Key_E, "SmErase"},
        {Qt::CTRL | Qt::Key_S, "SmSecurity"},
        {Qt::CTRL | Qt::Key_N, "SmEncryption"},
        {Qt::CTRL | Qt::Key_O, "SmPgmOption"},
        {Qt::CTRL | Qt::Key_A, "SmAuto"},
        {Qt::SHIFT | Qt::Key_F1, "SmReadID"},
        {Qt::SHIFT | Qt::Key_F2, "SmTestHP"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_F12, "SmTestForm1"},
        {Qt::SHIFT | Qt::Key_F4, "SmHandlerMode"},
        {Qt::ALT | Qt::Key_1, "Reload0"},
        {Qt::ALT | Qt::Key_6, "Reload5"},
        {Qt::ALT | Qt::Key_X, "SmExit"},
    };
    for (const Case& c : cases) EXPECT_EQ(Key(c.key), c.command) << c.command;
    // Calibration answers only with the engineering marker set.
    EXPECT_EQ(Key(Qt::CTRL | Qt::SHIFT | Qt::Key_F11), "");
    SelHooks().IsEngMode = [] { return true; };
    EXPECT_EQ(Key(Qt::CTRL | Qt::SHIFT | Qt::Key_F11), "SmY2Calibration");
    // A recent-file slot in no use offers nothing to reload.
    EXPECT_FALSE(form->Item("Reload1")->isVisible());
    EXPECT_EQ(Key(Qt::ALT | Qt::Key_2), "");
    // The log's own keys (select all) do not swallow the window's commands.
    form->LogPane()->setFocus();
    EXPECT_EQ(Key(Qt::CTRL | Qt::Key_A, form->LogPane()), "SmAuto");
    EXPECT_EQ(Key(Qt::CTRL | Qt::Key_P, form->LogPane()), "SmProgram");
}

TEST_F(MainWindowTest, DeviceFlagsChooseTheOperations) {
    form->EnableMenus(kOpBlank | kOpProgram | kOpVerify);
    for (const char* on : {"SmBlankCheck", "SmProgram", "SmVerify", "SmLoad", "SmExit"}) EXPECT_TRUE(Shown(on)) << on;
    for (const char* off : {"SmRead", "SmErase", "SmSecurity", "SmPgmOption", "SmAuto", "SmDataCompare"})
        EXPECT_FALSE(form->Item(off)->isVisible()) << off;
    EXPECT_TRUE(form->Tool("ToolButtonProgram")->isEnabled());
    EXPECT_FALSE(form->Tool("ToolButtonRead")->isEnabled());
    EXPECT_FALSE(form->Tool("ToolButtonAuto")->isEnabled());
    EXPECT_EQ(Key(Qt::CTRL | Qt::Key_R), "");
    EXPECT_EQ(Key(Qt::CTRL | Qt::Key_P), "SmProgram");

    // While an operation runs everything is off, but the hidden engineering keys still answer.
    form->DisableMenus();
    for (const char* off : {"SmProgram", "SmLoad", "SmExit", "SmSelect", "SmSupervisorMode"})
        EXPECT_FALSE(form->Item(off)->isEnabled()) << off;
    EXPECT_FALSE(form->Tool("ToolButtonLoad")->isEnabled());
    // The operation writes in the chosen language: no switch until it has ended.
    EXPECT_FALSE(form->Menu("SmLanguage")->menuAction()->isEnabled());
    EXPECT_EQ(Key(Qt::CTRL | Qt::Key_P), "");
    EXPECT_EQ(Key(Qt::Key_F3), "");
    EXPECT_EQ(Key(Qt::SHIFT | Qt::Key_F1), "SmReadID");
    form->EnableMenus(kOpBlank);
    EXPECT_TRUE(form->Menu("SmLanguage")->menuAction()->isEnabled());
}

// A worker's menu calls reach the widgets on their thread, where the menus
// are set from the busy flag and the current device as they stand then: a
// disabling call that arrives after the worker has ended, or flags that the
// worker passed, change nothing.
TEST_F(MainWindowTest, WorkerCallsLeaveTheMenusAsTheProgramStands) {
    form->DisableMenus();
    CurDev.OpFlags = kOpProgram;
    Busy = 1;
    std::thread worker([this] {
        form->EnableMenus(kOpRead);
        Busy = 0;
        form->EnableMenus(kOpRead);
        form->DisableMenus();
    });
    worker.join();
    EXPECT_FALSE(form->Item("SmProgram")->isEnabled());  // nothing ran on the worker
    QApplication::processEvents();
    EXPECT_TRUE(Shown("SmProgram"));
    EXPECT_FALSE(form->Item("SmRead")->isVisible());

    // Raised again meanwhile: everything is off, whatever was asked.
    Busy = 1;
    std::thread again([this] { form->EnableMenus(kOpProgram); });
    again.join();
    QApplication::processEvents();
    EXPECT_FALSE(form->Item("SmProgram")->isEnabled());
    EXPECT_FALSE(form->Item("SmLoad")->isEnabled());
    Busy = 0;
}

TEST_F(MainWindowTest, DeviceKindModelAndProductionMode) {
    DevType = kKindMemory;
    HwModel = 8;
    form->EnableMenus(kOpSecurity);
    EXPECT_EQ(form->Item("SmSecurity")->text(), QStringLiteral("Data protect"));
    EXPECT_EQ(form->Tool("ToolButtonSecurity")->text(), QStringLiteral("Prot.."));
    EXPECT_TRUE(Shown("SmIcTest"));
    EXPECT_TRUE(Shown("SmConcurrentMode"));
    EXPECT_FALSE(form->Item("SmRamTest")->isVisible());
    EXPECT_FALSE(form->Item("SmChangeAlgorithm")->isVisible());

    DevType = kKindRam;
    HwModel = 1;
    Svc().AlgoGroup = [] { return 3; };
    form->EnableMenus(0);
    EXPECT_EQ(form->Item("SmSecurity")->text(), QStringLiteral("Sec&urity"));
    EXPECT_TRUE(Shown("SmRamTest"));
    EXPECT_FALSE(form->Item("SmIcTest")->isVisible());
    EXPECT_FALSE(form->Item("SmConcurrentMode")->isVisible());
    EXPECT_TRUE(form->Item("SmChangeAlgorithm")->isVisible());

    // Production mode without a password: the way back is shown but closed.
    svProductionMode.Set(1);
    form->EnableMenus(0xFFFF);
    EXPECT_EQ(form->Item("SmSupervisorMode")->text(), QStringLiteral("Enter supervisor &mode"));
    EXPECT_FALSE(form->Item("SmSupervisorMode")->isEnabled());
    EXPECT_FALSE(form->Item("SmSetPassword")->isEnabled());
    EXPECT_FALSE(form->Item("SmProgram")->isEnabled());
    EXPECT_TRUE(Shown("SmAuto"));
    EXPECT_FALSE(form->Tool("ToolButtonLoad")->isEnabled());
    svPassword.Get()[0] = 'x';
    form->EnableMenus(0xFFFF);
    EXPECT_TRUE(form->Item("SmSupervisorMode")->isEnabled());
    svProductionMode.Set(0);
    form->EnableMenus(0xFFFF);
    EXPECT_EQ(form->Item("SmSupervisorMode")->text(), QStringLiteral("Enter production &mode"));
    EXPECT_TRUE(form->Item("SmSetPassword")->isEnabled());
}

TEST_F(MainWindowTest, FuseMapDeviceOffersItsEditorsAndVectorTest) {
    DevType = kKindFuseMap;
    CurDev.UesAddr = 2128;
    CurDev.Algo = 315;
    int closes = 0;
    Links().CloseVectorEditor = [&] { ++closes; };
    CurDev.PinStyle = PackageWithPins([](int n) { return n > 0 && n <= 48; });
    form->EnableMenus(0);
    EXPECT_TRUE(Shown("SmEditUES"));
    EXPECT_TRUE(Shown("SmEditEfield"));
    EXPECT_TRUE(Shown("SmVectorTest"));
    EXPECT_EQ(closes, 0);
    CurDev.PinStyle = PackageWithPins([](int n) { return n > 48; });
    form->EnableMenus(0);
    EXPECT_FALSE(form->Item("SmVectorTest")->isVisible());
    EXPECT_EQ(closes, 1);
}

TEST_F(MainWindowTest, EscapeAndClicksRequestAbort) {
    form->LogPane()->setFocus();
    QTest::keyClick(form->LogPane(), Qt::Key_Escape);
    EXPECT_EQ(AbortReq, 1);
    AbortReq = 0;
    QTest::mouseClick(form->ProgressBar(), Qt::LeftButton);
    EXPECT_EQ(AbortReq, 1);
}

TEST_F(MainWindowTest, NoCloseWhileBusyOnAnyModel) {
    for (int model : {1, 8}) {
        HwModel = model;
        Busy = 1;
        QCloseEvent refused;
        QApplication::sendEvent(form.get(), &refused);
        EXPECT_FALSE(refused.isAccepted()) << model;
    }
    Busy = 0;
    // Small screens: the window shrinks below the bounds it was given.
    EXPECT_LE(form->minimumSizeHint().width(), 700);
    EXPECT_LE(form->minimumSizeHint().height(), 520);
    form->resize(700, 520);
    QCloseEvent accepted;
    QApplication::sendEvent(form.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(svMainWidth.Get(), 700);
    EXPECT_EQ(svMainHeight.Get(), 520);
    EXPECT_EQ(svMainMaximized.Get(), 0);
}

TEST_F(MainWindowTest, BoundsComeBackAndStayOnTheDesktop) {
    CfgLoaded = 1;
    svMainTop.Set(-40);
    svMainLeft.Set(30);
    svMainWidth.Set(720);
    svMainHeight.Set(500);
    form->RestoreBounds();
    EXPECT_EQ(form->size(), QSize(720, 500));
    EXPECT_EQ(form->pos().y(), 0);
    svMainMaximized.Set(1);
    form->RestoreBounds();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, ReopensWhereItClosed) {
    // The next run's window, placed from what this one stored: the same place
    // each time, whatever frame a window manager draws around it.
    CfgLoaded = 1;
    svMainTop.Set(150);
    svMainLeft.Set(200);
    svMainWidth.Set(720);
    svMainHeight.Set(500);
    for (int run = 0; run < 2; ++run) {
        TForm1 next;
        next.RestoreBounds();
        next.show();
        test::WaitForWindowFrame(&next);
        EXPECT_EQ(next.geometry().topLeft(), QPoint(200, 150)) << "run " << run;
        next.StoreBounds();
        EXPECT_EQ(svMainTop.Get(), 150) << "run " << run;
        EXPECT_EQ(svMainLeft.Get(), 200) << "run " << run;
    }
    Form1 = form.get();
}

TEST_F(MainWindowTest, QtsOwnDialogsSpeakTheLanguageAndFormsKeepTheirCaptions) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ko.qm"))
        GTEST_SKIP() << "Qt's translations are not installed (scripts/setup installs them)";
    struct Case {
        int choice;
        QString cancel;  // Qt's own
    };
    const Case cases[] = {{2, QString::fromUtf8("취소")}, {3, QString::fromUtf8("キャンセル")}, {1, "Cancel"}};
    for (const Case& c : cases) {
        form->LanguageClick(c.choice);
        QMessageBox box(QMessageBox::Question, "Warning", "?", QMessageBox::Yes | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), c.cancel) << c.choice;
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.show();
        auto* fileButtons = files.findChild<QDialogButtonBox*>();
        ASSERT_NE(fileButtons, nullptr);
        EXPECT_EQ(fileButtons->button(QDialogButtonBox::Cancel)->text(), c.cancel) << c.choice;
        // A form's buttons keep the captions it was designed with.
        QDialog dialog;
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        dialog.show();
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), "OK") << c.choice;
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Cancel") << c.choice;
    }
}

TEST_F(MainWindowTest, LanguageChoiceStoresTheIdentifierAndMovesTheCheck) {
    form->LanguageClick(2);
    EXPECT_EQ(svLangId.Get(), 1042u);
    EXPECT_EQ(svLangMenu.Get(), 2u);
    EXPECT_TRUE(form->Item("LanguageKorean")->isChecked());
    form->LanguageClick(1);
    EXPECT_EQ(svLangId.Get(), 1033u);
    EXPECT_FALSE(form->Item("LanguageKorean")->isChecked());
    EXPECT_TRUE(form->Item("LanguageEnglish")->isChecked());

    // The whole window is captioned anew from the message table.
    form->LanguageClick(2);
    EXPECT_EQ(form->Item("SmLoad")->text(), QString::fromStdString(MsgText(11)));
    EXPECT_EQ(form->Menu("MenuDevice")->title(), QString::fromStdString(MsgText(22)));
    EXPECT_EQ(form->Box("GroupBoxChecksum")->title(), QString::fromStdString(MsgText(70)));
    EXPECT_EQ(form->Tool("ToolButtonSelectByHistory")->toolTip(), QString::fromStdString(MsgText(262) + " (F7)"));
    EXPECT_NE(MsgText(11), "&Load");  // the Korean text
    // A memory device keeps its data-protection caption through the switch.
    DevType = kKindMemory;
    form->EnableMenus(kOpSecurity);
    form->LanguageClick(1);
    EXPECT_EQ(form->Item("SmSecurity")->text(), QStringLiteral("Data protect"));
    EXPECT_EQ(form->Item("SmLoad")->text(), QStringLiteral("&Load"));
    EXPECT_EQ(form->Item("SmSupervisorMode")->text(), QStringLiteral("Enter production &mode"));
}

TEST_F(MainWindowTest, InformationPanel) {
    CurMfgName = "ATMEL";
    CurDevName = "AT27C512";
    CurDevEntry.Size = 0x10000;
    CurDevEntry.DataWidth = 8;
    CurDev.AdtNo = 4;
    pg.Vccp = 500;
    pg.Vpp = 1205;
    pg.Tpwp = 100;
    CurDev.PollMode = 2;
    form->ShowDeviceInfo();
    EXPECT_EQ(form->Label("LabelDeviceName")->text(), QStringLiteral("ATMEL AT27C512"));
    EXPECT_EQ(form->Label("LabelDeviceSize")->text(), QStringLiteral("10000h(65536) x 8 bit"));
    EXPECT_EQ(form->Label("LabelAdapter")->text(), QStringLiteral("Adapter #4"));
    EXPECT_EQ(form->Label("LabelSWRev")->text(), QStringLiteral("6.4e"));
    EXPECT_FALSE(form->Label("LabelVccp")->isVisible());

    SelHooks().IsEngMode = [] { return true; };
    CurDev.AdtNo = 0;
    form->ShowDeviceInfo();
    EXPECT_TRUE(form->Label("LabelVccp")->isVisible());
    EXPECT_EQ(form->Label("LabelVccp")->text(), QStringLiteral("5.00V"));
    EXPECT_EQ(form->Label("LabelVpp")->text(), QStringLiteral("12.05V"));
    EXPECT_EQ(form->Label("LabelTpwp")->text(), QStringLiteral("100us"));
    EXPECT_EQ(form->Label("LabelAlgorithm")->text(), QString::fromStdString(MethodName(2)));
    EXPECT_EQ(form->Label("LabelAdapter")->text(), QStringLiteral("None"));
    EXPECT_TRUE(form->Label("LabelAdapter")->styleSheet().isEmpty());

    DevType = kKindFuseMap;
    CurDevEntry.Size = 2194;
    form->ShowDeviceInfo();
    EXPECT_EQ(form->Label("LabelDeviceSize")->text(), QStringLiteral("2194 bit"));
    EXPECT_FALSE(form->Label("LabelVccp")->isVisible());
    DevType = kKindMemory;
    CurDevEntry.Size = 0;
    form->ShowDeviceInfo();
    EXPECT_EQ(form->Label("LabelDeviceSize")->text(), QStringLiteral("Unknown"));
}

TEST_F(MainWindowTest, InformationPanelShowsADeviceRangeNarrowerThanTheChip) {
    CurDevEntry.Size = CurDev.Size = 0x100000;
    CurDevEntry.DataWidth = 8;
    const QString size = QStringLiteral("100000h(1048576) x 8 bit");
    struct Case {
        std::uint32_t start, end;
        QString shown;
    };
    const Case cases[] = {
        {0, 0xFFFFF, size},
        {0, 0xFFF, size + ", range 0h-FFFh"},
        {0x80000, 0xFFFFF, size + ", range 80000h-FFFFFh"},
        {0, 0xFFFFF, size},  // back to the whole chip: the mark goes
    };
    for (const Case& c : cases) {
        ChipStart = c.start;
        ChipEnd = c.end;
        form->ShowDeviceInfo();
        EXPECT_EQ(form->Label("LabelDeviceSize")->text(), c.shown);
        EXPECT_EQ(form->Label("LabelDeviceSize")->styleSheet().isEmpty(), c.shown == size) << c.shown.toStdString();
    }
}

TEST_F(MainWindowTest, StartKeyStartsAutoAndLedsFollowTheSocket) {
    HwModel = 8;
    HwConnected = 1;
    std::vector<int> started;
    int opens = 0, closes = 0, resets = 0, status = 0x01;
    bool held = false;
    auto& s = Svc();
    s.RunOp = [&](int&, int op) {
        started.push_back(op);
        return 1;
    };
    s.UsbOpen = [&] { return ++opens, true; };
    s.UsbClose = [&] { ++closes; };
    s.UsbIsOpen = [&] { return held; };
    s.ReadStatusByte = [&] { return status; };
    s.HwReset = [&] { ++resets; };
    s.SocketEmpty = [] { return true; };
    svStartButton.Set(1);

    form->Timer1()->start();
    form->Timer1Timer();
    WaitForWorker();
    QApplication::processEvents();
    EXPECT_EQ(started, std::vector<int>{10});
    EXPECT_TRUE(ui.LogHas("-START button pressed."));
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_EQ(opens, closes);

    // Key up: nothing starts; another command holding the device keeps the timer out.
    status = 0xFE;
    form->Timer1Timer();
    held = true;
    status = 0x01;
    form->Timer1Timer();
    EXPECT_EQ(started.size(), 1u);
    held = false;

    // The LEDs go dark once the socket is empty.
    svStartButton.Set(0);
    svGoodLedOff.Set(1);
    LastResult = 1;
    form->Timer1Timer();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(LastResult, -2);
    form->Timer1Timer();
    EXPECT_EQ(resets, 1);

    // Parallel-port models and a running operation are left alone.
    svStartButton.Set(1);
    HwModel = 3;
    form->Timer1Timer();
    HwModel = 8;
    CurOp = 1;
    form->Timer1Timer();
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(MainWindowTest, OptionCommandRunsTheFamilyDialogInsideTheProgrammerSession) {
    HwModel = 8;
    HwConnected = 1;
    CurDev.DownNo = 12;
    std::vector<std::string> calls;
    auto& s = Svc();
    s.AlgoOption = [&] {
        calls.push_back("option cur=" + std::to_string(CurOp) + " busy=" + std::to_string(Busy.load()));
        return 1;
    };
    s.PreOpCheck = [&] { return calls.push_back("check"), 1; };
    s.CurLogic = [] { return 47; };
    s.DownLogic = [&](int n) { return calls.push_back("logic " + std::to_string(n)), 1; };
    s.InitOpState = [&] { calls.push_back("init"); };
    s.HwReset = [&] { calls.push_back("reset"); };
    form->Timer1()->start();
    form->SmPgmOptionClick();
    EXPECT_EQ(calls, (std::vector<std::string>{"check", "logic 12", "init", "option cur=8 busy=1", "reset"}));
    EXPECT_EQ(CurOp, -1);
    EXPECT_EQ(Busy, 0);
    EXPECT_TRUE(form->Timer1()->isActive());

    // A failed check runs no dialog; the register-panel dialog runs alone.
    calls.clear();
    s.PreOpCheck = [&] { return calls.push_back("check"), -1; };
    form->SmPgmOptionClick();
    EXPECT_EQ(calls, std::vector<std::string>{"check"});
    calls.clear();
    s.AlgoOptionIsPanelDialog = [] { return true; };
    form->SmPgmOptionClick();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "option cur=-1 busy=0");
}

TEST_F(MainWindowTest, ChecksumButtonHoldsItsSum) {
    test::TempDir dir;
    LibraryPath = dir.path();
    ASSERT_EQ(AllocBuffers(), 1);
    ChkHooks().SetLabel = [this](int kind, const std::string& text) { form->SetChecksumLabel(kind, text); };
    FillBuf(0, 0xFFFF, 0x01);
    BufStart = 0;
    BufEnd = 0xFF;
    svCrcMask.Set(0x13);
    ChecksumHeld = 1;  // an earlier press: the button computes afresh all the same
    form->ButtonCalcChecksumClick();
    EXPECT_EQ(form->Label("LabelChecksum")->text(), QStringLiteral("0100"));
    EXPECT_EQ(Crc16Value, 0u);  // no CRC is computed for the button
    EXPECT_EQ(svCrcMask.Get(), 0x13);
    EXPECT_EQ(ChecksumHeld, 1);
    // Held: a later load's checksum does not replace the one shown.
    FillBuf(0, 0xFFFF, 0x02);
    EXPECT_EQ(CalcChecksum(BufStart, BufEnd), -1);
    EXPECT_EQ(form->Label("LabelChecksum")->text(), QStringLiteral("0100"));
    // While an operation has the buffer the button computes nothing.
    Busy = 1;
    form->ButtonCalcChecksumClick();
    EXPECT_EQ(form->Label("LabelChecksum")->text(), QStringLiteral("0100"));
    EXPECT_EQ(Busy, 1);
    Busy = 0;
    form->ButtonCalcChecksumClick();
    EXPECT_EQ(form->Label("LabelChecksum")->text(), QStringLiteral("0200"));
    EXPECT_EQ(Busy, 0);
    ChkHooks() = {};
    ChecksumHeld = 0;
    FreeBuffers();
}

TEST_F(MainWindowTest, EveryToolButtonHasAPicture) {
    for (const char* name : {"ToolButtonSelectByHistory",
                             "ToolButtonSelect",
                             "ToolButtonDeviceInfo",
                             "ToolButtonEdit",
                             "ToolButtonBlankCheck",
                             "ToolButtonProgram",
                             "ToolButtonRead",
                             "ToolButtonVerify",
                             "ToolButtonErase",
                             "ToolButtonSecurity",
                             "ToolButtonOption",
                             "ToolButtonAuto",
                             "ToolButtonLoad",
                             "ToolButtonSave",
                             "ToolButtonLoadProject",
                             "ToolButtonSaveProject",
                             "ToolButtonVectorTest",
                             "ToolButtonTtlTest",
                             "ToolButtonRamTest",
                             "ToolButtonConcurrentMode"}) {
        QToolButton* b = form->Tool(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
    }
    EXPECT_EQ(form->Tool("ToolButtonLoad")->menu()->actions().size(), 6);
}

}  // namespace
}  // namespace fennick
