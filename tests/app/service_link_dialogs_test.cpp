// The handler panel and the calibration window, opened through their main
// window commands on a simulated programmer, with a simulated handler and a
// simulated bench meter on pseudo-terminal serial lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>

#include "app/service_link_wiring.h"
#include "app/wired_sim_bench.h"
#include "core/log.h"
#include "core/worker.h"
#include "platform/serial_port.h"
#include "sim/bench_meter.h"
#include "sim/pty_line.h"
#include "ui/calibration_dialog.h"
#include "ui/comm_serial_dialog.h"
#include "ui/commands.h"

namespace fennick::test {
namespace {

void Shot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("FENNICK_SHOTS")) w->grab().save(QString(dir) + "/" + name + ".png");
}

// Waits, handling events, until done() or the time is up.
template <typename F>
bool Until(F done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(10);
    return done();
}

// Answers the message box that the panel shows after Connect.
void AcceptBoxSoon(QString* text) {
    QTimer::singleShot(50, [text] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                *text = box->text();
                box->accept();
            }
    });
}

class ServiceLinkDialogs : public WiredSimBench {
protected:
    void SetUp() override {
        WiredSimBench::SetUp();
        ClearCommands();
        RegisterServiceLinkCommands();
        ResetWorkerState();
    }
    void TearDown() override {
        WaitForWorker();
        ResetSerialPortPaths();
        ClearCommands();
        WiredSimBench::TearDown();
    }
};

TEST_F(ServiceLinkDialogs, HandlerPanelRunsTheSelectedFunctionForTheHandler) {
    sim::PtyLine handler;
    ASSERT_TRUE(handler.Ok());
    SetSerialPortPath(1, handler.SlavePath());
    CurDev.OpFlags = 0x42F;
    std::vector<int> ran;
    Svc().RunOp = [&](int&, int op) {
        ran.push_back(op);
        LogPrintf("Program OK");
        return 1;
    };
    std::string got;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* panel = OpenCommSerial();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(SerialRemote, 1);
        auto* function = panel->findChild<QComboBox*>("CboFunction");
        ASSERT_EQ(function->count(), 6);
        EXPECT_EQ(function->itemText(4), "Erase");
        function->setCurrentIndex(1);  // Program
        QString box;
        AcceptBoxSoon(&box);
        QTest::mouseClick(panel->findChild<QPushButton*>("Connect"), Qt::LeftButton);
        EXPECT_EQ(box, "The linking is Succeeded");
        EXPECT_FALSE(panel->findChild<QPushButton*>("Connect")->isEnabled());
        handler.Write("s\r");
        Until([&] {
            got += handler.Read(5);
            return got.find("I\r") != std::string::npos;
        });
        EXPECT_EQ(got, "I\r");
        EXPECT_EQ(ran, std::vector<int>{1});
        EXPECT_TRUE(Until([&] { return panel->findChild<QLabel*>("LabelCount")->text() == "1"; }, 2000));
        EXPECT_EQ(panel->findChild<QLabel*>("LabelStatus")->text(), "IDLE");
        EXPECT_EQ(panel->findChild<QLineEdit*>("EdtRemain")->text(), "99");
        // The main log's lines appear in the panel's log.
        EXPECT_TRUE(Until([&] { return panel->findChild<QTextEdit*>("RichEdit1")->toPlainText().contains("Program OK"); }, 2000));
        Shot(panel, "handler_panel");
        checked = true;
        panel->findChild<QPushButton*>("Clo")->click();
    });
    EXPECT_TRUE(RunCommand("SmHandlerMode"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(SerialRemote, 0);
    EXPECT_EQ(OpenCommSerial(), nullptr);
}

TEST_F(ServiceLinkDialogs, CalibrationWindowCalibratesASimulatedProgrammer) {
    items[3047] = MakeStandIn(3047, "pin-level test logic", 3000);
    auto& usb = Plug(5);
    HwModel = 5;
    ModelName = DefaultModelName(5);
    auto& board = usb.board();
    board.SetSupplyError(1, {1030, -1100});
    board.SetSupplyError(2, {1040, -1200});
    board.SetSupplyError(3, {1020, -300});
    board.SetSupplyError(4, {990, -200});
    sim::BenchMeter meter(sim::CalibrationFixtureProbe(board));
    ASSERT_TRUE(meter.Ok());
    SetSerialPortPath(1, meter.Path());
    bool checked = false;
    QTimer::singleShot(0, [&] {
        TFormCalY2* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TFormCalY2*>(top); f && f->isVisible()) w = f;
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromStdString(ModelName + " Calibration"));
        auto* memo = w->findChild<QPlainTextEdit*>("Memo1");
        EXPECT_TRUE(Until([&] { return memo->toPlainText().contains("1. Must use USB 2.0."); }, 2000));
        Shot(w, "calibration_window");
        QTest::mouseClick(w->findChild<QPushButton*>("ButtonRun"), Qt::LeftButton);
        EXPECT_FALSE(w->findChild<QPushButton*>("BitBtnClose")->isEnabled());
        EXPECT_TRUE(Until([&] { return memo->toPlainText().contains("- Done! -"); }, 60000));
        EXPECT_TRUE(Until([&] { return w->findChild<QPushButton*>("BitBtnClose")->isEnabled(); }, 2000));
        EXPECT_TRUE(memo->toPlainText().contains("Calibration PASS at V4")) << memo->toPlainText().toStdString();
        Shot(w, "calibration_run");
        // The identity fields: read, then written in upper case.
        QTest::mouseClick(w->findChild<QPushButton*>("ButtonSerialNoRead"), Qt::LeftButton);
        EXPECT_TRUE(Until([&] { return w->findChild<QLineEdit*>("MaskEditSerialNo")->text() == "Y3-00001"; }, 5000));
        EXPECT_TRUE(Until([&] { return w->findChild<QPushButton*>("BitBtnClose")->isEnabled(); }, 5000));
        checked = true;
        w->findChild<QPushButton*>("BitBtnClose")->click();
    });
    EXPECT_TRUE(RunCommand("SmY2Calibration"));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(board.AnySupplyOn());
    EXPECT_TRUE(Errors(usb).empty());
}

}  // namespace
}  // namespace fennick::test
