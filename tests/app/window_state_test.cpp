// The main window with the Qt frontend of the program and the operation
// worker on its own thread, on a simulated model-8 programmer: after every
// command, of every kind, the window's commands, its progress display and its
// status panels come back to what the program's state says, whatever order the
// worker's calls reached the window in. Half of the runs keep the
// user-interface thread from handling events until the worker has ended, the
// way a slow or busy desktop does, so that everything the worker sent is
// waiting at once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/edition.h"
#include "app/simulator_setup.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/device_registration.h"
#include "core/data_file.h"
#include "core/device_entry.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "core/worker.h"
#include "hw/data_items.h"
#include "hw/usb/usb_transport.h"
#include "running_program.h"
#include "support/temp_dir.h"
#include "ui/commands.h"
#include "ui/file_commands.h"
#include "ui/main_window.h"
#include "ui/qt_frontend.h"
#include "ui/select_product.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

constexpr int kRunWaitMs = 20000;
// The commands are back this soon after the worker has ended.
constexpr int kComeBackMs = 2000;
constexpr int kRounds = 100;

// FENNICK_WINDOW_ROUNDS runs fewer rounds (the race checker's slow build).
int Rounds() {
    const char* env = std::getenv("FENNICK_WINDOW_ROUNDS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : kRounds;
}

// Operation items with the device flag that offers them, and their buttons.
struct OpItem {
    const char* item;
    const char* tool;
    std::uint32_t flag;
};
constexpr OpItem kOps[] = {
    {"SmBlankCheck", "ToolButtonBlankCheck", kOpBlank}, {"SmProgram", "ToolButtonProgram", kOpProgram},
    {"SmRead", "ToolButtonRead", kOpRead},              {"SmVerify", "ToolButtonVerify", kOpVerify},
    {"SmErase", "ToolButtonErase", kOpErase},           {"SmAuto", "ToolButtonAuto", kOpAuto},
    {"SmDataCompare", nullptr, kOpCompare},
};
constexpr const char* kFileItems[] = {"SmLoad", "SmSave", "SmLoadProject", "SmSaveProject", "SmSelect"};
constexpr const char* kFileTools[] = {"ToolButtonLoad", "ToolButtonSave", "ToolButtonSelect", "ToolButtonEdit"};

class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(setenv("FENNICK_SIM", dir.File("sim").c_str(), 1), 0);
        ResetProgramState();
        ResetServices();
        ResetLinks();
        ClearCommands();
        SvRecord.Clear();
        ResetCurrentDevice();
        ResetUsbTransport();
        SelectEdition(EditionForExecutable("fennick"), FENNICK_TEST_BIN_DIR);
        std::filesystem::copy_file(std::filesystem::path(FENNICK_TEST_BIN_DIR) / DatFileName,
                                   std::filesystem::path(dir.path()) / DatFileName);
        LibraryPath = dir.path();
        WireServices();
        WireCommands();
        ASSERT_NE(AllocBuffers(), -1);
        BindCfgDevice({&CurDevEntry, &CurDevName, DeviceRowsExist});
        SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
            auto bytes = ReadDatItem(item);
            if (bytes.size() <= 4) return std::nullopt;
            return bytes;
        });
        HwModel = 8;
        ASSERT_TRUE(StartSimulator());
        DeviceSelectedHook() = [](int) { SimulatorSelectDevice(CurDevName); };
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        // The frontend attached as the program attaches it.
        frontend = std::make_unique<QtFrontend>();
        AttachMainWindow(*frontend, *form);
        BuildCatalogue();
        form->show();
        PostStartUp([] {
            ApplyProduct(8);
            return true;
        });
        ASSERT_EQ(HwConnected, 1);
        SetFileDialog([this](const FileDialogRequest& r) -> std::optional<FileDialogChoice> {
            return FileDialogChoice{r.save ? dir.File("saved.bin") : dir.File("image.bin"), 1};
        });
        // A message box that an operation shows is closed as the user would;
        // a question is answered Yes.
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                yes->click();
            } else {
                box->accept();
            }
        });
        closer.start();
    }
    void TearDown() override {
        closer.stop();
        (void)QTest::qWaitFor([] { return Busy == 0 && !WorkerRunning(); }, kRunWaitMs);
        WaitForWorker();
        SetFileDialog(nullptr);
        frontend.reset();
        Form1 = nullptr;
        form.reset();
        test::StopRunningProgram();
    }

    void Select(const std::string& name) {
        for (const auto& entry : DeviceList)
            if (entry.Name == name) {
                SetCurDev(entry, 1);
                return;
            }
        FAIL() << "no device " << name;
    }

    static std::string FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    bool Enabled(const char* item) const { return form->Item(item)->isEnabled(); }

    // What the window shows agrees with an idle program on the current device.
    std::string Disagreement() const {
        for (const char* n : kFileItems)
            if (!Enabled(n)) return std::string(n) + " is disabled";
        for (const char* n : kFileTools)
            if (!form->Tool(n)->isEnabled()) return std::string(n) + " is disabled";
        for (const OpItem& op : kOps) {
            const bool offered = (CurDev.OpFlags & op.flag) != 0;
            if (Enabled(op.item) != offered) return std::string(op.item) + (offered ? " is off" : " is on");
            if (op.tool && form->Tool(op.tool)->isEnabled() != offered)
                return std::string(op.tool) + (offered ? " is off" : " is on");
        }
        if (!form->StatusPanel(2)->text().isEmpty())
            return "status panel 2 still shows \"" + form->StatusPanel(2)->text().toStdString() + "\"";
        return {};
    }

    // Runs the command by its menu item, as a user's key press does (a
    // disabled item runs nothing), then waits for the program to be idle:
    // with events flowing, or with the user-interface thread held until the
    // worker has ended. Then the window must agree within kComeBackMs and
    // still agree once everything queued has been handled.
    void RunAndCheck(const char* item, bool holdUi, int round) {
        SCOPED_TRACE(std::string(item) + " in round " + std::to_string(round) + (holdUi ? ", window held" : ""));
        ASSERT_TRUE(Enabled(item)) << Disagreement();
        LastOpResult = kNoOpResult;
        form->Item(item)->trigger();
        if (holdUi) {
            // The worker reaches the window only through queued calls: it ends
            // without the window's help, unless it asks a question.
            QElapsedTimer t;
            t.start();
            while ((Busy != 0 || WorkerRunning()) && t.elapsed() < kRunWaitMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return Busy == 0 && !WorkerRunning(); }, kRunWaitMs)) << "did not end";
        QElapsedTimer back;
        back.start();
        const bool agreed = QTest::qWaitFor([this] { return Disagreement().empty(); }, kComeBackMs);
        ASSERT_TRUE(agreed) << Disagreement() << " " << back.elapsed() << " ms after the end";
        // Calls still queued behind the ones that brought the commands back.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QTest::qWait(5);
        ASSERT_EQ(Disagreement(), "");
    }

    test::TempDir dir;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QtFrontend> frontend;
    QTimer closer;
};

// Every kind of command, one after the other, a hundred times over, on a
// serial flash: the reads end with the checksum that the worker computes, the
// file commands and Read ID run on the window's own thread.
TEST_F(WindowStateTest, CommandsComeBackAfterEveryKindOfRun) {
    Select("MX25L8005");
    ASSERT_EQ(Disagreement(), "");
    // An image to load: the chip's size of varied bytes.
    {
        std::string image(CurDevEntry.Size, '\0');
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + (i >> 8));
        std::ofstream(dir.File("image.bin"), std::ios::binary) << image;
    }
    // Each command with the result its run must have (Read ID, the loads and
    // the saves run no operation).
    struct Step {
        const char* item;
        int result;
    };
    const Step kRound[] = {
        {"SmLoad", kNoOpResult}, {"SmErase", 1},        {"SmBlankCheck", 1}, {"SmProgram", 1},
        {"SmVerify", 1},         {"SmRead", 1},         {"SmSave", kNoOpResult},
        {"SmDataCompare", 1},    {"SmAuto", 1},         {"SmReadID", kNoOpResult},
    };
    for (int round = 0, rounds = Rounds(); round < rounds; ++round) {
        for (std::size_t i = 0; i < std::size(kRound); ++i) {
            RunAndCheck(kRound[i].item, (round + i) % 2 == 0, round);
            if (HasFatalFailure()) return;
            ASSERT_EQ(LastOpResult, kRound[i].result) << kRound[i].item << " in round " << round;
            // A run that passed ends with the full bar; Read ID leaves it alone.
            if (kRound[i].result == 1) {
                ASSERT_EQ(form->ProgressBar()->value(), 100) << kRound[i].item << " in round " << round;
                ASSERT_EQ(form->StatusPanel(0)->text(), QStringLiteral("100%")) << kRound[i].item;
            }
        }
        // What the Read brought back and the save wrote is the image.
        ASSERT_EQ(FileBytes(dir.File("saved.bin")), FileBytes(dir.File("image.bin"))) << "round " << round;
        std::filesystem::remove(dir.File("saved.bin"));
    }
}

// A failed and an aborted run leave the bar where they stopped, and give the
// commands back all the same; the next run fills it again.
TEST_F(WindowStateTest, FailedAndAbortedRunsLeaveTheBarWhereTheyStopped) {
    Select("MX25L8005");
    RunAndCheck("SmErase", false, 0);
    ASSERT_EQ(LastOpResult, 1);
    ASSERT_EQ(form->ProgressBar()->value(), 100);

    // A blank check of some seconds, stopped by ESC once its bar moves:
    // "Abort?" is answered Yes.
    Select("MX29LV160BTC");
    LastOpResult = kNoOpResult;
    form->Item("SmBlankCheck")->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return form->ProgressBar()->value() > 0 && form->ProgressBar()->value() < 100; }, kRunWaitMs));
    ASSERT_NE(Busy, 0) << "the blank check ended before ESC";
    QTest::keyClick(form.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return Busy == 0 && !WorkerRunning(); }, kRunWaitMs));
    ASSERT_EQ(LastOpResult, 3);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Disagreement().empty(); }, kComeBackMs)) << Disagreement();
    const int stopped = form->ProgressBar()->value();
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, 100);
    EXPECT_EQ(form->StatusPanel(0)->text(), QStringLiteral("%1%").arg(stopped));

    // The chip is blank; a cell near the middle of the buffer is not.
    Select("MX25L8005");
    SetBufByte(0x80000, 0x00);
    RunAndCheck("SmVerify", true, 0);
    ASSERT_EQ(LastOpResult, -1);
    EXPECT_GT(form->ProgressBar()->value(), 0);
    EXPECT_LT(form->ProgressBar()->value(), 100);

    RunAndCheck("SmBlankCheck", false, 1);
    ASSERT_EQ(LastOpResult, 1);
    EXPECT_EQ(form->ProgressBar()->value(), 100);
}

}  // namespace
}  // namespace fennick
