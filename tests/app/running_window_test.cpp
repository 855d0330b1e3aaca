// The main window inside this process, wired as at start-up, on a simulated
// model-8 programmer (the serial NAND on model 5): operations run on their
// worker while the window goes on handling events, ESC stops them, the
// result shows on the LEDs and in the result sound, and files loaded and
// saved through the window go to the chip and back.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "app/edition.h"
#include "app/simulator_setup.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/device_registration.h"
#include "core/data_file.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "core/worker.h"
#include "hw/data_items.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/opt_nand.h"
#include "platform/host_clock.h"
#include "platform/port_io.h"
#include "platform/usb_port.h"
#include "sim/sim_usb_port.h"
#include "running_program.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"
#include "ui/commands.h"
#include "ui/file_commands.h"
#include "ui/main_window.h"
#include "ui/select_product.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

constexpr int kRunWaitMs = 120000;

class RunningWindowTest : public ::testing::Test {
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
        // A program folder of the test's own, so that tests running side by
        // side never share a swap file.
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
        HwModel = model_;
        ASSERT_TRUE(StartSimulator());
        DeviceSelectedHook() = [](int) { SimulatorSelectDevice(CurDevName); };
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        BuildCatalogue();
        form->show();
        PostStartUp([this] {
            ApplyProduct(model_);
            return true;
        });
        ASSERT_EQ(HwConnected, 1) << ui.LogText();
        svSound.Set(1);
    }
    void TearDown() override {
        (void)QTest::qWaitFor([] { return Busy == 0; }, kRunWaitMs);
        WaitForWorker();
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

    // Runs a main-window command and waits, with the event loop running, for
    // the operation it started to end.
    int RunAndWait(const std::string& command) {
        LastOpResult = kNoOpResult;
        EXPECT_TRUE(RunCommand(command)) << command;
        EXPECT_TRUE(QTest::qWaitFor([] { return Busy == 0 && LastOpResult != kNoOpResult; }, kRunWaitMs))
            << command << " did not end";
        return LastOpResult;
    }

    const sim::Board& Board() {
        auto& port = dynamic_cast<sim::SimUsbPort&>(TheUsbPort());
        return port.At(0).board();
    }

    std::vector<bool> Beeps() {
        std::lock_guard lock(ui.mutex);
        return ui.beeps;
    }

    test::TempDir dir;
    test::RecordingFrontend ui;
    std::unique_ptr<TForm1> form;
    int model_ = 8;  // the simulated programmer model
};

TEST_F(RunningWindowTest, EscapeStopsALongReadWhileTheWindowGoesOn) {
    Select("MX29LV160BTC");  // a read of some seconds on the simulator
    ui.answers = {true};  // "Abort?": Yes
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    bool escapeSent = false;
    int ticksAtEscape = 0;
    LastOpResult = kNoOpResult;
    ASSERT_TRUE(RunCommand("SmRead"));
    // ESC once the read has started on its worker and shows progress.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(ui.mutex);
            return !ui.progress.empty() && ui.progress.back() > 0 && ticks > 0;
        },
        kRunWaitMs));
    ASSERT_NE(Busy, 0) << "the read ended before ESC";
    ticksAtEscape = ticks;
    QTest::keyClick(form.get(), Qt::Key_Escape);
    escapeSent = true;
    ASSERT_TRUE(QTest::qWaitFor([] { return Busy == 0 && LastOpResult != kNoOpResult; }, kRunWaitMs));

    EXPECT_TRUE(escapeSent);
    EXPECT_EQ(LastOpResult, 3);
    EXPECT_GT(ticksAtEscape, 0) << "the window handled no events while the read ran";
    std::lock_guard lock(ui.mutex);
    ASSERT_EQ(ui.questions.size(), 1u) << ui.LogText();
    EXPECT_NE(ui.questions[0].find("Abort?"), std::string::npos) << ui.questions[0];
    bool userBreak = false, readOk = false;
    for (const auto& line : ui.log) {
        userBreak |= line == "-User break.";
        readOk |= line.find("Read ok.") != std::string::npos;
    }
    EXPECT_TRUE(userBreak) << ui.LogText();
    EXPECT_FALSE(readOk) << ui.LogText();
}

TEST_F(RunningWindowTest, ResultLedsAndSoundFollowEachRun) {
    Select("AT27C256R");
    // The blank chip read into the buffer verifies: pass LED, success sound.
    ASSERT_EQ(RunAndWait("SmRead"), 1) << ui.LogText();
    ASSERT_EQ(RunAndWait("SmVerify"), 1) << ui.LogText();
    EXPECT_TRUE(Board().Led(1));
    EXPECT_FALSE(Board().Led(0));
    ASSERT_FALSE(Beeps().empty());
    EXPECT_TRUE(Beeps().back());

    // One cell changed in the buffer: the verify fails with the fail LED and
    // the failure sound, and names the cell.
    SetBufByte(0x1234, static_cast<std::uint8_t>(GetBufByte(0x1234) ^ 0x01));
    EXPECT_EQ(RunAndWait("SmVerify"), -1) << ui.LogText();
    EXPECT_TRUE(Board().Led(0));
    EXPECT_FALSE(Board().Led(1));
    EXPECT_FALSE(Beeps().back());
    EXPECT_TRUE(ui.LogHas("Chip addr:0001234h")) << ui.LogText();

    // With the Sound option off nothing sounds.
    svSound.Set(0);
    const std::size_t before = Beeps().size();
    EXPECT_EQ(RunAndWait("SmVerify"), -1);
    EXPECT_EQ(Beeps().size(), before);
}

// The bit-clocked serial NAND on a second-generation model: its block range
// reaches the algorithm only through the option dialog, so the run opens the
// dialog with the Option command, sets a range of four blocks there, and then
// loads a file, runs Auto and Read and saves; the saved file is the loaded
// one, and the chip holds the range's blocks where the skip puts them.
constexpr std::size_t kPageBytes = 2048, kChipPage = 2048 + 64, kPages = 64;
constexpr std::size_t kBlockBytes = kPageBytes * kPages;
constexpr std::size_t kRangeBlocks = 4;

char FileByte(std::size_t a) { return static_cast<char>(((a * 37) ^ (a >> 9)) & 0xFF); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A run that loads and saves files through the file dialog.
class FileWindowRun : public RunningWindowTest {
protected:
    void SetUp() override {
        RunningWindowTest::SetUp();
        SetFileDialog([this](const FileDialogRequest&) -> std::optional<FileDialogChoice> {
            return FileDialogChoice{nextFile, 1};
        });
    }
    void TearDown() override {
        SetFileDialog({});
        RunningWindowTest::TearDown();
    }
    void FileCommand(const std::string& command, const std::string& path) {
        nextFile = path;
        EXPECT_TRUE(RunCommand(command)) << command;
        EXPECT_TRUE(QTest::qWaitFor([] { return Busy == 0; }, kRunWaitMs)) << command << " did not end";
    }
    std::vector<std::uint8_t>& Chip() {
        auto& port = dynamic_cast<sim::SimUsbPort&>(TheUsbPort());
        return port.At(0).board().Sock().chip->Array();
    }
    // Loads the image from a file, runs Auto, loads a blank file, reads the
    // chip and saves the buffer: each result is logged and the saved file is
    // the image.
    void AutoThenRead(const std::string& image, std::initializer_list<const char*> results) {
        const std::string in = dir.File("in.bin"), blank = dir.File("blank.bin"), out = dir.File("out.bin");
        std::ofstream(in, std::ios::binary) << image;
        std::ofstream(blank, std::ios::binary) << std::string(image.size(), '\0');
        FileCommand("SmLoad", in);
        ASSERT_EQ(RunAndWait("SmAuto"), 1) << ui.LogText();
        FileCommand("SmLoad", blank);
        ASSERT_EQ(RunAndWait("SmRead"), 1) << ui.LogText();
        FileCommand("SmSave", out);
        for (const char* result : results) EXPECT_TRUE(ui.LogHas(result)) << result << "\n" << ui.LogText();
        EXPECT_TRUE(ReadFile(out) == image) << "the saved file differs from the input";
    }

    std::string nextFile;
};

class SpiNandWindowRun : public FileWindowRun {
protected:
    SpiNandWindowRun() { model_ = 5; }
    std::uint8_t ChipAt(std::size_t block, std::size_t offset) {
        return Chip()[block * kPages * kChipPage + offset / kPageBytes * kChipPage + offset % kPageBytes];
    }
};

TEST_F(SpiNandWindowRun, TheRangeSetInTheOptionDialogGivesTheFileBack) {
    Select("MT29F1G01AAADD");
    ASSERT_EQ(CurDev.Algo, 497u);
    ASSERT_FALSE(Chip().empty());
    Chip()[1 * kPages * kChipPage + kPageBytes] = 0x00;  // block 1 factory-bad

    // Option: the skip method, the user's range of blocks 0-8 with at most
    // five bad blocks (the least the dialog takes): four blocks of data, OK.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<OptSpiNandDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen = true;
        d->SkipButton()->setChecked(true);
        if (!d->DeviceRange()->isChecked()) QTest::mouseClick(d->DeviceRange(), Qt::LeftButton);
        for (auto [edit, text] : {std::pair{d->StartBlock(), "0"}, std::pair{d->MaxBad(), "5"},
                                  std::pair{d->WriteEnd(), "9"}}) {
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        auto* box = d->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_TRUE(RunCommand("SmPgmOption"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen && QApplication::activeModalWidget() == nullptr; }, 10000));

    // The file: the range's four blocks of data, the rest 00h as the blank
    // file read into.
    std::string image(CurDev.Size, '\0');
    for (std::size_t a = 0; a < kRangeBlocks * kBlockBytes; ++a) image[a] = FileByte(a);
    ASSERT_NO_FATAL_FAILURE(
        AutoThenRead(image, {"Erase ok.", "Blank check ok.", "Program ok.", "Verification ok.", "Read ok."}));

    // Logical blocks 0-3 in blocks 0, 2, 3, 4 (bad block 1 skipped); nothing
    // past the range is written.
    for (std::size_t k = 0; k < kRangeBlocks; ++k)
        for (std::size_t at : {std::size_t{0}, kBlockBytes - 1})
            EXPECT_EQ(ChipAt(k == 0 ? 0 : k + 1, at), static_cast<std::uint8_t>(FileByte(k * kBlockBytes + at)))
                << "block " << k;
    for (std::size_t block : {5, 9}) EXPECT_EQ(ChipAt(block, 0), 0xFF) << "block " << block;
}

// The serial-command OTP part of the 40-pin layout: the contact test finds
// it by its ground pin, Auto (without Security, which would leave it reading
// 00h) programs the file, and Read and Save give it back.
TEST_F(FileWindowRun, SerialCommandOtpGivesTheFileBack) {
    Select("SCOTP-156-4K");
    ASSERT_EQ(CurDev.Algo, 156u);
    svInsertTest.Set(1);
    const SvField<std::uint16_t> autoMask{AutoMaskOffset(model_)};
    ASSERT_TRUE(autoMask.Get() & 0x8000) << "the selection sets the Auto steps";
    autoMask.Set(static_cast<std::uint16_t>(autoMask.Get() & ~0x0040));

    std::string image(CurDev.Size, '\0');
    for (std::size_t a = 0; a < image.size(); ++a) image[a] = FileByte(a);
    ASSERT_NO_FATAL_FAILURE(AutoThenRead(image, {"Blank check ok.", "Program ok.", "Verification ok.", "Read ok."}));
    // A picture of the window after the run, for looking at it by eye.
    if (const char* out = std::getenv("FENNICK_SCREEN_DIR"))
        form->grab().save(QString::fromStdString(std::string(out) + "/scotp156_window.png"));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), Chip().begin(),
                           [](char f, std::uint8_t c) { return static_cast<std::uint8_t>(f) == c; }));
}

}  // namespace
}  // namespace fennick
