// Gang mode as a user runs it: this process is the program with its gang
// window, on a simulated four-programmer gang; the children are the built
// program itself, started by the window, one a socket, each on its own
// simulated programmer whose chip persists in the image file of its socket.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/edition.h"
#include "app/gang_wiring.h"
#include "app/simulator_setup.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/device_registration.h"
#include "catalogue/gang_params.h"
#include "core/data_file.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "core/worker.h"
#include "hw/connection.h"
#include "hw/data_items.h"
#include "hw/usb/usb_transport.h"
#include "platform/file_io.h"
#include "platform/host_clock.h"
#include "platform/port_io.h"
#include "platform/usb_port.h"
#include "sim/sim_usb_port.h"
#include "running_program.h"
#include "support/recording_frontend.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/commands.h"
#include "ui/file_commands.h"
#include "ui/gang_window.h"
#include "ui/main_window.h"
#include "ui/select_product.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

namespace fs = std::filesystem;

constexpr int kGangModel = 6;
constexpr int kSockets = 4;
constexpr const char* kDevice = "AT27C256R";
constexpr std::size_t kChipSize = 0x8000;
constexpr int kStartWaitMs = 90000;
constexpr int kRunWaitMs = 180000;
// Bounds for what a loaded machine may take: a child ending, the window's
// START-key poll (once a second) noticing a key.
constexpr int kEndWaitMs = 120000;
constexpr int kPollWaitMs = 60000;
// Blank check, program and verify.
constexpr std::uint16_t kSteps = 0x8000 | 0x01 | 0x02 | 0x08;

std::vector<std::uint8_t> Pattern(int set) {
    std::vector<std::uint8_t> image(kChipSize);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 7 + (i >> 8) + set * 0x35) & 0xFF);
    return image;
}

bool ProcessAlive(std::int64_t pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

// A program folder of the test's own: the program and its data files, where
// the children find the settings, swap and parameter files.
fs::path MakeProgramFolder(const test::TempDir& dir) {
    const fs::path bin(FENNICK_TEST_BIN_DIR);
    const fs::path program = fs::path(dir.path()) / "program";
    fs::create_directories(program);
    for (const auto& entry : fs::directory_iterator(bin)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".cfg") continue;
        std::error_code ec;
        fs::create_hard_link(entry.path(), program / entry.path().filename(), ec);
        if (ec) fs::copy_file(entry.path(), program / entry.path().filename());
    }
    return program;
}

fs::path MakeRuntimeFolder(const test::TempDir& dir) {
    const fs::path runtime = fs::path(dir.path()) / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    return runtime;
}

// Running processes whose parent is `parent` (a process that has ended but
// not been reaped counts as ended).
std::vector<std::int64_t> ChildrenOf(std::int64_t parent) {
    std::vector<std::int64_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        std::int64_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != 'Z') found.push_back(std::stoll(name));
    }
    return found;
}

bool Running(std::int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

class GangModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = MakeProgramFolder(dir);
        ASSERT_TRUE(fs::exists(program_ / "fennick")) << "build the fennick target first";
        runtime_ = std::make_unique<test::ScopedEnv>("XDG_RUNTIME_DIR", MakeRuntimeFolder(dir).string());
        ASSERT_EQ(setenv("FENNICK_SIM", SimFolder().c_str(), 1), 0);
        fs::create_directories(SimFolder());

        ResetProgramState();
        ResetServices();
        ResetLinks();
        ClearCommands();
        SvRecord.Clear();
        ResetCurrentDevice();
        ResetUsbTransport();
        SelectEdition(EditionForExecutable("fennick"), program_.string());
        LibraryPath = program_.string();
        WireServices();
        WireCommands();
        ASSERT_NE(AllocBuffers(), -1);
        BindCfgDevice({&CurDevEntry, &CurDevName, DeviceRowsExist});
        SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
            auto bytes = ReadDatItem(item);
            if (bytes.size() <= 4) return std::nullopt;
            return bytes;
        });
        HwModel = kGangModel;
        ASSERT_TRUE(StartSimulator());
        DeviceSelectedHook() = [](int) { SimulatorSelectDevice(CurDevName); };
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        BuildCatalogue();
        form->show();
        PostStartUp([] {
            ApplyProduct(kGangModel);
            return true;
        });
        ASSERT_EQ(HwConnected, 1) << ui.LogText();
        ASSERT_EQ(ProgCount, kSockets) << ui.LogText();
        TheGangPorts().childProgram = (program_ / "fennick").string();
        // A loaded machine may take longer than the program's own bound.
        TheGangPorts().childStartTimeoutMs = kStartWaitMs;
        svGangStepWord.Set(kSteps);
        svGangSocketMask.Set(0x000F);
        svGangSetPgm.Set(0);
        svStartAll.Set(0);
    }

    void TearDown() override {
        WaitForWorker();
        Form1 = nullptr;
        form.reset();
        TheGangPorts().childProgram.clear();
        TheGangPorts().childStartTimeoutMs = GangPorts{}.childStartTimeoutMs;
        test::StopRunningProgram();
    }

    std::string SimFolder() const { return dir.File("sim"); }
    std::string ChipFile(int socket) const {
        return SimFolder() + "/" + kDevice + (socket ? "." + std::to_string(socket) : std::string()) + ".bin";
    }
    std::vector<std::uint8_t> Chip(int socket) const {
        auto bytes = ReadWholeFile(ChipFile(socket), 1u << 20);
        return bytes ? *bytes : std::vector<std::uint8_t>();
    }

    void Select() {
        for (const auto& entry : DeviceList)
            if (entry.Name == kDevice) {
                SetCurDev(entry, 1);
                return;
            }
        FAIL() << "no device " << kDevice;
    }

    // Puts an image into the buffer through its window only, as the editor
    // does: nothing of it is in the swap file until the window is written back.
    void Edit(std::uint32_t start, const std::vector<std::uint8_t>& image) {
        for (std::size_t i = 0; i < image.size(); ++i) SetBufByte(start + static_cast<std::uint32_t>(i), image[i]);
    }

    // Opens gang mode from the main window; `body` runs while the gang window
    // is up, then the window is closed as the user closes it.
    void InGangMode(const std::function<void(TFormGangMode&)>& body) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitFor([] { return FormGangMode != nullptr; }, kStartWaitMs));
            TFormGangMode& g = *FormGangMode;
            const bool up = QTest::qWaitFor(
                [&] {
                    for (int n = 0; n < kSockets; ++n)
                        if (!g.Server().Connected(n)) return false;
                    return true;
                },
                kStartWaitMs);
            EXPECT_TRUE(up) << ui.LogText();
            if (up) body(g);
            ran = true;
            g.close();
        });
        ASSERT_TRUE(RunCommand("SmConcurrentMode"));
        EXPECT_TRUE(ran);
        EXPECT_EQ(FormGangMode, nullptr);
    }

    static bool WaitIdle(TFormGangMode& g) {
        return QTest::qWaitFor([&] { return !g.AnyBusy(); }, kRunWaitMs);
    }

    test::TempDir dir;
    std::unique_ptr<test::ScopedEnv> runtime_;
    test::RecordingFrontend ui;
    std::unique_ptr<TForm1> form;
    fs::path program_;
};

// Four sockets program at once, each chip equals the buffer, including bytes
// edited just before gang mode was opened; the counters follow.
TEST_F(GangModeTest, FourSocketsProgramTheBufferAtOnce) {
    Select();
    const auto image = Pattern(0);
    Edit(0, image);
    // Counts go on from the stored ones: the socket's and the total alike.
    svGangPass[0].Set(5);
    svGangPassTotal.Set(5);
    std::vector<std::int64_t> pids;
    InGangMode([&](TFormGangMode& g) {
        for (int n = 0; n < kSockets; ++n) g.RunSocket(n);
        for (int n = 0; n < kSockets; ++n) EXPECT_EQ(g.Socket(n).busy, 1) << n;
        ASSERT_TRUE(WaitIdle(g));
        for (int n = 0; n < kSockets; ++n) {
            EXPECT_EQ(g.LastResult(n), 1) << n << "\n" << ui.LogText();
            EXPECT_EQ(g.StatusLabel(n)->text().toStdString(), "Ready");
            EXPECT_EQ(g.StepLabel(n)->text().toStdString(), "Verification ok!");
            pids.push_back(g.Child(n)->Pid());
        }
        if (const char* shots = std::getenv("FENNICK_SCREENSHOTS"))
            g.grab().save(QString::fromLocal8Bit(shots) + "/gang_window.png");
    });
    EXPECT_EQ(svGangPass[0].Get(), 6);
    for (int n = 1; n < kSockets; ++n) EXPECT_EQ(svGangPass[static_cast<std::uint32_t>(n)].Get(), 1);
    EXPECT_EQ(svGangPassTotal.Get(), 5 + kSockets);
    EXPECT_EQ(svGangFailTotal.Get(), 0);
    // Closing the window ended every child, and each wrote its own chip.
    for (auto pid : pids) EXPECT_FALSE(ProcessAlive(pid));
    for (int n = 0; n < kSockets; ++n) EXPECT_TRUE(Chip(n) == image) << "socket " << n;
    // The parameter file carries the device's programming parameters.
    auto bytes = ReadWholeFile(JoinPath(LibraryPath, kPgStructFileName), 1024);
    ASSERT_TRUE(bytes);
    auto params = UnpackPgStruct(*bytes);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->Vpp, pg.Vpp);
    EXPECT_EQ(params->Algorithm, pg.Algorithm);
}

// A chip that is not blank fails its own socket; a child killed during its
// run fails its socket and frees it; the others finish, and the killed
// socket's next run starts a new child that programs it.
TEST_F(GangModeTest, BadChipAndKilledChildFailOnlyTheirOwnSockets) {
    const std::vector<std::uint8_t> used(kChipSize, 0x00);
    { std::ofstream(ChipFile(2), std::ios::binary).write(reinterpret_cast<const char*>(used.data()), kChipSize); }
    Select();
    const auto image = Pattern(1);
    Edit(0, image);
    InGangMode([&](TFormGangMode& g) {
        for (int n = 0; n < kSockets; ++n) g.RunSocket(n);
        const std::int64_t killed = g.Child(3)->Pid();
        ASSERT_EQ(::kill(static_cast<pid_t>(killed), SIGKILL), 0);
        ASSERT_TRUE(WaitIdle(g));
        EXPECT_EQ(g.LastResult(0), 1) << ui.LogText();
        EXPECT_EQ(g.LastResult(1), 1);
        EXPECT_EQ(g.LastResult(2), -1);
        EXPECT_EQ(g.StepLabel(2)->text().toStdString(), "Blank check error!");
        EXPECT_EQ(g.LastResult(3), -1);
        EXPECT_EQ(g.StepLabel(3)->text().toStdString(), "Socket process ended!");
        EXPECT_EQ(g.StatusLabel(3)->text().toStdString(), "Ready");
        EXPECT_EQ(svGangFailTotal.Get(), 2);
        EXPECT_EQ(svGangPassTotal.Get(), 2);

        g.RunSocket(3);
        ASSERT_TRUE(WaitIdle(g));
        EXPECT_EQ(g.LastResult(3), 1) << ui.LogText();
        EXPECT_NE(g.Child(3)->Pid(), killed);
    });
    EXPECT_TRUE(Chip(0) == image);
    EXPECT_TRUE(Chip(1) == image);
    EXPECT_TRUE(Chip(2) == used);
    EXPECT_TRUE(Chip(3) == image);
}

// The START key of a programmer runs its own socket; set programming gives
// each socket the set assigned to it; children end when the gang window
// goes away without ordering them to.
TEST_F(GangModeTest, StartKeyAndSetProgrammingAndChildrenEndWithTheWindow) {
    Select();
    std::vector<std::vector<std::uint8_t>> sets;
    for (int s = 0; s < kSockets; ++s) {
        sets.push_back(Pattern(10 + s));
        Edit(static_cast<std::uint32_t>(s * kChipSize), sets.back());
    }
    svGangSetPgm.Set(1);
    // Sockets 0 and 1 swap their sets.
    const int setOf[kSockets] = {1, 0, 2, 3};
    for (int n = 0; n < kSockets; ++n)
        svGangSetStart[static_cast<std::uint32_t>(n)].Set(static_cast<std::uint32_t>(setOf[n] * kChipSize));
    auto& port = static_cast<sim::SimUsbPort&>(TheUsbPort());
    std::vector<std::int64_t> pids;
    InGangMode([&](TFormGangMode& g) {
        port.At(1).board().PressStart();
        ASSERT_TRUE(QTest::qWaitFor([&] { return g.Socket(1).busy == 1; }, kPollWaitMs));
        ASSERT_TRUE(WaitIdle(g));
        EXPECT_EQ(g.LastResult(1), 1) << ui.LogText();
        for (int n : {0, 2, 3}) EXPECT_EQ(g.LastResult(n), -2) << n;
        for (int n : {0, 2, 3}) g.RunSocket(n);
        ASSERT_TRUE(WaitIdle(g));
        for (int n = 0; n < kSockets; ++n) {
            EXPECT_EQ(g.LastResult(n), 1) << n;
            pids.push_back(g.Child(n)->Pid());
        }
        // The window's end of the messages goes, as when its process dies.
        g.Server().Close();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (int n = 0; n < kSockets; ++n)
                    if (g.Child(n)->Process()->state() != QProcess::NotRunning) return false;
                return true;
            },
            kEndWaitMs));
    });
    for (int n = 0; n < kSockets; ++n) EXPECT_TRUE(Chip(n) == sets[static_cast<std::size_t>(setOf[n])]) << n;
}

// The main window's START key is bit 0 of its programmer's status (command
// 56), set while the key is down; an idle programmer starts nothing.
TEST_F(GangModeTest, MainWindowStartKeyFollowsItsProgrammersStatus) {
    Select();
    std::vector<int> started;
    Svc().RunOp = [&](int&, int op) {
        started.push_back(op);
        return 1;
    };
    svStartButton.Set(1);
    for (int i = 0; i < 3; ++i) form->Timer1Timer();
    WaitForWorker();
    EXPECT_TRUE(started.empty());
    static_cast<sim::SimUsbPort&>(TheUsbPort()).At(UsbNo).board().PressStart();
    form->Timer1Timer();
    WaitForWorker();
    QApplication::processEvents();
    EXPECT_EQ(started, std::vector<int>{10}) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("-START button pressed."));
}

// AUTO RUN (an engineering setting) starts all sockets again each time they
// are all free, until it is stopped; the counters follow and reset to 0.
TEST_F(GangModeTest, AutoRunRepeatsUntilStoppedAndCountersReset) {
    svWindowFlags.Set(svWindowFlags.Get() | (std::uint32_t{kEngMarker} << 8));
    Select();
    Edit(0, Pattern(2));
    InGangMode([&](TFormGangMode& g) {
        auto* autoRun = g.findChild<QPushButton*>("ButtonAutoRun");
        ASSERT_NE(autoRun, nullptr);
        ASSERT_TRUE(autoRun->isVisible());
        autoRun->click();
        EXPECT_EQ(autoRun->text().toStdString(), "&STOP");
        // The first round programs the chips; the next finds them not blank.
        EXPECT_TRUE(QTest::qWaitFor([] { return svGangFailTotal.Get() >= kSockets; }, kRunWaitMs));
        autoRun->click();
        EXPECT_EQ(autoRun->text().toStdString(), "&AUTO RUN");
        ASSERT_TRUE(WaitIdle(g));
        EXPECT_EQ(svGangPassTotal.Get(), kSockets);
        g.findChild<QPushButton*>("ButtonResetCounter")->click();
        EXPECT_EQ(svGangPassTotal.Get(), 0);
        EXPECT_EQ(svGangFailTotal.Get(), 0);
        EXPECT_EQ(svGangPass[0].Get(), 0);
    });
}

// The program itself as the gang window's process, driven by a script; it is
// killed while its gang window is open, and its children end by themselves.
TEST(GangModeProgram, ChildrenEndWhenTheGangWindowsProcessDies) {
    test::TempDir dir;
    const fs::path program = MakeProgramFolder(dir);
    ASSERT_TRUE(fs::exists(program / "fennick")) << "build the fennick target first";
    const std::string script = dir.File("script.txt");
    std::ofstream(script) << "SmSelectProduct 6\nSmSelect " << kDevice << "\nSmConcurrentMode\n";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", QString::fromStdString(dir.path()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(MakeRuntimeFolder(dir).string()));
    env.insert("FENNICK_SIM", QString::fromStdString(dir.File("sim")));
    env.insert("FENNICK_SCRIPT", QString::fromStdString(script));
    QProcess parent;
    parent.setProcessEnvironment(env);
    parent.setProcessChannelMode(QProcess::ForwardedChannels);
    parent.start(QString::fromStdString((program / "fennick").string()), {});
    ASSERT_TRUE(parent.waitForStarted());
    std::vector<std::int64_t> children;
    const bool up = QTest::qWaitFor(
        [&] {
            children = ChildrenOf(parent.processId());
            return children.size() == kSockets;
        },
        kStartWaitMs);
    // The window starts a socket's child once the one before said hello: the
    // first three are connected, the last may still be coming up. Both kinds
    // must end.
    ::kill(static_cast<pid_t>(parent.processId()), SIGKILL);
    parent.waitForFinished(10000);
    ASSERT_TRUE(up) << children.size() << " children";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto pid : children)
                if (Running(pid)) return false;
            return true;
        },
        kEndWaitMs));
    for (auto pid : children)
        if (Running(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace
}  // namespace fennick
