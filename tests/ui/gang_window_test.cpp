// The gang window and a gang child's handling of its orders, inside this
// process: children that never come up, the set-program dialog, and what a
// child does with orders for its own socket and for others; and, with this
// program started again as the child, the orders that come over the socket.
#include "ui/gang_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "catalogue/current_device.h"
#include "core/gang_protocol.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "core/worker.h"
#include "hw/connection.h"
#include "platform/gang_channel.h"
#include "support/recording_frontend.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/dialogs/gang_set_program_dialog.h"
#include "ui/gang_child.h"
#include "ui/main_window.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

class GangWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        SvRecord.Clear();
        ResetCurrentDevice();
        LibraryPath = dir.path();
        ::chmod(dir.path().c_str(), 0700);
        // A child that starts but never connects.
        silent_ = dir.File("silent.sh");
        std::ofstream(silent_) << "#!/bin/sh\nexec sleep 30\n";
        ::chmod(silent_.c_str(), 0700);
        TheGangPorts() = GangPorts{};
        TheGangPorts().childProgram = silent_;
        TheGangPorts().childStartTimeoutMs = 200;
        TheGangPorts().childEndTimeoutMs = 200;
    }
    void TearDown() override {
        TheGangPorts() = GangPorts{};
        for (auto& row : ProgList) row.fill(0);
        ProgCount = 0;
        SocketSlots = 8;
        LibraryPath.clear();
    }

    test::TempDir dir;
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir.path()};
    test::RecordingFrontend ui;
    std::string silent_;
};

TEST_F(GangWindowTest, SilentChildrenAreBoundedAndOnlyFoundProgrammersAreReady) {
    ProgCount = 3;
    for (int i = 0; i < 3; ++i) {
        auto& row = ProgList[static_cast<std::size_t>(i)];
        const std::string text = "0" + std::to_string(i) + "H4-0000" + std::to_string(i + 1);
        std::memcpy(row.data(), text.data(), text.size());
    }
    svGangSocketMask.Set(0xFFFF);
    svGangStepWord.Set(0x8003);
    TFormGangMode g;
    g.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.StartKeyTimer()->isActive(); }, 30000));
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(g.StatusLabel(n)->text().toStdString(), "Ready") << n;
        EXPECT_EQ(g.StepLabel(n)->text().toStdString(), "No answer!") << n;
        EXPECT_EQ(g.Socket(n).started, 0);
        EXPECT_EQ(g.Socket(n).programmer, n);
        ASSERT_NE(g.Child(n), nullptr);
        EXPECT_TRUE(g.Child(n)->Finished()) << "a silent child is ended, not left running";
    }
    EXPECT_TRUE(ui.LogHas("Socket #1: its process did not come up."));
    for (int n = 3; n < 8; ++n) EXPECT_EQ(g.StatusLabel(n)->text().toStdString(), "Not Ready") << n;
    EXPECT_TRUE(g.StatusLabel(7)->isVisibleTo(&g));
    EXPECT_FALSE(g.StatusLabel(8)->isVisibleTo(&g));
    // A run on a socket whose child cannot come up frees it again at once.
    g.RunSocket(0);
    EXPECT_EQ(g.Socket(0).busy, 0);
    EXPECT_FALSE(g.AnyBusy());
    // With no program step chosen START ALL does nothing.
    svGangStepWord.Set(0x8000);
    g.ButtonStartAllClick();
    EXPECT_FALSE(g.AnyBusy());
    g.close();
}

TEST_F(GangWindowTest, ChildThatCannotBeStartedIsLogged) {
    ProgCount = 1;
    std::memcpy(ProgList[0].data(), "00H4-00001", 10);
    svGangSocketMask.Set(0x0001);
    TheGangPorts().childProgram = dir.File("no-such-program");
    TFormGangMode g;
    g.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.StartKeyTimer()->isActive(); }, 30000));
    EXPECT_TRUE(ui.LogHas("CreateProcess failed!(0)."));
    EXPECT_EQ(g.StepLabel(0)->text().toStdString(), "Cannot start its process!");
    EXPECT_EQ(g.Socket(0).started, 0);
    g.close();
}

// Starting a child leaves this process's threads as they were: an operation
// started afterwards runs and ends on its worker, and under ThreadSanitizer the
// worker's start and end are still seen in order with this thread's locking.
TEST_F(GangWindowTest, AnOperationAfterAChildHasStartedRunsAsBefore) {
    QProcess child;
    child.start(QString::fromStdString(silent_), {});
    ASSERT_TRUE(child.waitForStarted(10000));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    std::atomic<int> runs{0};
    Svc().RunOp = [&](int&, int) { return ++runs, 1; };
    ASSERT_EQ(StartOp(10), 0);
    WaitForWorker();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Busy, 0);
    EXPECT_FALSE(WorkerRunning());
}

// Fresh settings: the gang proposes the main window's Auto steps; a word once
// written there stays as it is, even with no step.
TEST_F(GangWindowTest, StepsStartFromTheAutoStepsUntilChosen) {
    ProgCount = 0;
    CurDev.OpFlags = kOpErase | kOpBlank | kOpProgram | kOpVerify;
    AutoMask = SvField<std::uint16_t>{AutoMaskOffset(8)};
    AutoMask.Set(0x8000 | kAutoErase | kAutoProgram | kAutoVerify);
    {
        TFormGangMode g;
        EXPECT_TRUE(g.findChild<QCheckBox*>("CheckBoxErase")->isChecked());
        EXPECT_FALSE(g.findChild<QCheckBox*>("CheckBoxBlankCheck")->isChecked());
        EXPECT_TRUE(g.findChild<QCheckBox*>("CheckBoxProgram")->isChecked());
        EXPECT_TRUE(g.findChild<QCheckBox*>("CheckBoxVerify")->isChecked());
    }
    svGangStepWord.Set(0x8000);
    TFormGangMode g;
    EXPECT_FALSE(g.findChild<QCheckBox*>("CheckBoxProgram")->isChecked());
    EXPECT_EQ(svGangStepWord.Get(), 0x8000);
}

// AUTO RUN belongs to the engineering marker itself, not to any byte there.
TEST_F(GangWindowTest, AutoRunIsShownOnlyWithTheEngineeringMarker) {
    ProgCount = 0;
    for (const std::uint32_t byte : {0x00u, 0x01u, 0xFFu, std::uint32_t{kEngMarker}}) {
        svWindowFlags.Set(byte << 8);
        TFormGangMode g;
        EXPECT_EQ(g.findChild<QPushButton*>("ButtonAutoRun")->isVisibleTo(&g), byte == kEngMarker) << byte;
    }
}

TEST_F(GangWindowTest, SetProgramDialogShowsAndStoresTheStartOfEachSet) {
    CurDev.Size = 0x20000;
    for (std::uint32_t i = 0; i < 8; ++i) {
        svGangSetNo[i].Set(static_cast<std::uint8_t>(i));
        svGangSetStart[i].Set(i * 0x20000);
    }
    {
        TFormGangSetProgram d;
        d.SetBox(1)->setCurrentIndex(3);
        EXPECT_EQ(d.Grid()->item(1, 2)->text().toStdString(), "60000");
        if (const char* shots = std::getenv("FENNICK_SCREENSHOTS")) {
            d.show();
            QTest::qWait(200);
            d.grab().save(QString::fromLocal8Bit(shots) + "/gang_set_program.png");
        }
        // Cancel stores nothing.
    }
    EXPECT_EQ(svGangSetStart[1].Get(), 0x20000u);
    {
        TFormGangSetProgram d;
        d.Mode()->setCurrentIndex(1);
        d.SetBox(1)->setCurrentIndex(3);
        // What the grid shows is stored, even after the device changed.
        CurDev.Size = 0x8000;
        ASSERT_TRUE(d.BitBtnOkClick());
    }
    EXPECT_EQ(svGangSetPgm.Get(), 1);
    EXPECT_EQ(svGangSetNo[1].Get(), 3);
    EXPECT_EQ(svGangSetStart[1].Get(), 0x60000u);
    {
        // A set that would end past the buffer is refused.
        CurDev.Size = 0x12000000;
        TFormGangSetProgram d;
        d.SetBox(7)->setCurrentIndex(0);
        d.SetBox(7)->setCurrentIndex(7);
        EXPECT_EQ(d.Grid()->item(7, 2)->text().toStdString(), "7E000000");
        d.Mode()->setCurrentIndex(0);
        EXPECT_FALSE(d.BitBtnOkClick());
    }
    EXPECT_EQ(svGangSetPgm.Get(), 1);
}

class GangChildTest : public GangWindowTest {
protected:
    void SetUp() override {
        GangWindowTest::SetUp();
        AutoMode = 1;
        RunNo = 2;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->show();
    }
    void TearDown() override {
        Form1 = nullptr;
        form.reset();
        hWndGang = 0;
        GangMask = 0;
        AutoMode = 0;
        GangWindowTest::TearDown();
    }
    std::unique_ptr<TForm1> form;
};

TEST_F(GangChildTest, ObeysOrdersForItsOwnSocketOnly) {
    const QPoint before = form->pos();
    OnGangMsg(3, GangLParam(gang::kMoveLeft, 300));
    EXPECT_EQ(form->pos(), before);
    EXPECT_FALSE(ui.LogHas("Message received!"));

    OnGangMsg(2, GangLParam(gang::kMoveLeft, 300));
    EXPECT_EQ(form->x(), 300);
    OnGangMsg(2, GangLParam(gang::kSetMask, 0x800B));
    EXPECT_EQ(GangMask, 0x800B);
    OnGangMsg(2, GangLParam(gang::kSetProgrammer, 7));
    EXPECT_EQ(UsbNo, 7);
    const std::uint32_t handle = 0x4321ABCD;
    OnGangMsg(GangHandleWParam(2, handle), GangLParam(gang::kGangHandle, static_cast<int>(handle & 0xFFFF)));
    EXPECT_EQ(hWndGang, handle);
    EXPECT_TRUE(ui.LogHas("hWndGang:4321abcd"));
}

TEST_F(GangChildTest, SocketPastTheSetTableRefusesSetProgramming) {
    int runs = 0;
    Svc().RunOp = [&](int&, int) {
        ++runs;
        return 1;
    };
    RunNo = 9;
    svGangSetPgm.Set(1);
    OnGangMsg(9, GangLParam(gang::kRun, 0));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(ui.LogHas("Set program covers gang sockets 1 to 8 only."));
}

// The child end of the socket test below: this program, started again by
// that test as its child, runs as gang child of socket 2 until it is told to
// close (exit code 0) or gives up after a while (3).
constexpr const char* kChildEndVariable = "FENNICK_TEST_GANG_CHILD_END";

TEST_F(GangChildTest, ChildEndOfTheSocket) {
    if (!std::getenv(kChildEndVariable)) GTEST_SKIP() << "runs only as the child of OrdersArriveOverTheSocket";
    ASSERT_TRUE(StartGangChild()) << ui.LogText();
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    const int rc = QCoreApplication::exec();
    StopGangChild();
    EXPECT_EQ(rc, 0);
}

// Over the real socket a child takes orders from frames with the number of
// orders to a child only: a frame numbered as a child's own report, even one
// for its socket, changes nothing.
TEST_F(GangWindowTest, OrdersArriveOverTheSocket) {
    GangServer server;
    server.acceptHello = [](int socket, std::int64_t) { return socket == 2; };
    ASSERT_TRUE(server.Listen());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kGangServerVariable, server.Name());
    env.insert(kChildEndVariable, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=GangChildTest.ChildEndOfTheSocket"});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Connected(2); }, 20000)) << child.readAll().toStdString();

    ASSERT_TRUE(server.Send(2, {kMsgToGang, 2, GangLParam(gang::kClose, 0)}));
    QTest::qWait(500);
    EXPECT_EQ(child.state(), QProcess::Running) << "a frame with the wrong number was taken as an order";

    ASSERT_TRUE(server.Send(2, {kMsgToChild, 2, GangLParam(gang::kClose, 0)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 20000))
        << child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

}  // namespace
}  // namespace fennick
