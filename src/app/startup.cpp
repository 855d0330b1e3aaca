#include "app/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "app/command_line.h"
#include "app/command_script.h"
#include "app/edition.h"
#include "app/gang_wiring.h"
#include "app/simulator_setup.h"
#include "app/wiring.h"
#include "buffer/device_buffer.h"
#include "buffer/swap_file.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "core/data_file.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "hw/data_items.h"
#include "hw/usb/usb_transport.h"
#include "platform/file_io.h"
#include "platform/instance_lock.h"
#include "platform/program_folders.h"
#include "ui/device_startup.h"
#include "ui/file_commands.h"
#include "ui/gang_child.h"
#include "ui/gang_window.h"
#include "ui/main_captions.h"
#include "ui/main_window.h"
#include "ui/qt_frontend.h"
#include "ui/qt_translations.h"
#include "ui/select_product.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

constexpr const char* kProductName = "Fennick";  // one lock for every edition: they share the programmer
constexpr int kLogicAtConnection = 47;
constexpr int kConnectWithLogic = 100;
constexpr int kOptionDefaults = 1;
constexpr int kLanguageChoices = 4;
constexpr int kPortChoices = 5;
constexpr std::uint32_t kTestWindowShown = 0x1;

bool ValidModel(int model) { return model >= 0 && model <= 10 && model != 2; }

// False when the per-user folder could not be used at start: the user was told
// then that the settings are not kept, and the exit does not try again.
bool settingsKept = true;

std::string SettingsPath() { return JoinPath(PerUserFolder(), CfgFileName); }

// A start-up problem: on the error output always, and in a box unless a
// command script drives the program (nobody would answer the box).
void StartupNotice(const std::string& text, bool fatal) {
    std::fprintf(stderr, "%s\n", text.c_str());
    const char* script = std::getenv("FENNICK_SCRIPT");
    if (AutoMode || (script && *script)) return;
    const QString caption = QString::fromStdString(fmt::sprintf("%s %s", AppTitle, fatal ? "Error" : "Warning"));
    if (fatal) {
        QMessageBox::critical(nullptr, caption, QString::fromStdString(text));
    } else {
        QMessageBox::warning(nullptr, caption, QString::fromStdString(text));
    }
}

void Connect() {
    auto& s = Svc();
    HwConnected = s.ConnectProgrammer ? s.ConnectProgrammer(kConnectWithLogic) : -1;
    if (s.UsbClose) s.UsbClose();
}

// The START-key timer runs while a USB programmer is connected.
void FollowConnection() {
    if (!Form1) return;
    if (HwConnected == 1 && !IsParallelModel(HwModel) && !AutoMode) {
        Form1->Timer1()->start();
    } else {
        Form1->Timer1()->stop();
    }
}

}  // namespace

std::string JoinArguments(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) line += ' ';
        line += a;
    }
    return line;
}

ProgramFolders UseProgramFolders(const FolderPlaces& places) {
    ProgramFolders f = ChooseProgramFolders(places, DatFileName);
    LibraryPath = f.data;
    UserFolder = f.user;
    SwapFolder = f.swap;
    settingsKept = f.userProblem.empty();
    return f;
}

void CheckLoadedSettings(int editionModel, const std::string& dataFolder) {
    if (!ValidModel(HwModel)) HwModel = editionModel;
    if (svLangMenu.Get() >= kLanguageChoices) svLangMenu.Set(0);
    if (LptPortIdx < 0 || LptPortIdx >= kPortChoices) LptPortIdx = 0;
    // A settings file copied from another machine, or left by another copy of
    // the program, may name a folder that is not here or holds no data file.
    std::error_code ec;
    if (LibraryPath.empty() || !std::filesystem::is_regular_file(JoinPath(LibraryPath, DatFileName), ec))
        LibraryPath = dataFolder;
}

void ShutDown(InstanceLock* lock) {
    WaitForWorkerWithEvents();
    StopGangChild();
    const auto& links = Links();
    SaveWindowState();
    if (links.ShowTestWindow) links.ShowTestWindow(false);
    if (Svc().ReleaseProgrammer) Svc().ReleaseProgrammer();
    SimulatorSaveChips();
    if (!AutoMode && settingsKept) {
        const std::string path = SettingsPath();
        if (int rc = SaveCfgFile(path, CfgKind::Settings); rc != kCfgOk) ReportCfgSaveError(path, rc);
    }
    FreeBuffers();
    if (lock) lock->Release();
}

void PostStartUp(const std::function<bool()>& productPrompt) {
    const auto& links = Links();
    SetMainCaption();
    if (links.CreateTestWindow) links.CreateTestWindow();
    CurDev.DownNo = kLogicAtConnection;
    if (CfgLoaded == 1) {
        Connect();
        StartUpDevice();
    } else {
        // First run: the user names the programmer; closing the dialog keeps the main model.
        if (!productPrompt || !productPrompt()) ApplyProduct(kDefaultProduct);
        WriteFactoryDefaults();
        CfgLoaded = 1;
        if (Svc().InitDevOption) Svc().InitDevOption(kOptionDefaults);
    }
    FollowConnection();
    InitAutoMaskIfUnset(CurDev.OpFlags);
    if ((svWindowFlags.Get() & kTestWindowShown) && links.ShowTestWindow) {
        links.ShowTestWindow(true);
        if (Form1) Form1->activateWindow();
    }
    if (AutoMode) {
        LogPrintf("AutoMode RunNo:%d", RunNo);
        LogPrintf("AutoMode UsbNo:%d", UsbNo);
        if (links.LoadPgStruct) links.LoadPgStruct();
    } else if (links.CreateEditors) {
        links.CreateEditors();
    }
}

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProductName));

    // The name the program was started by chooses the edition (an edition is a
    // link to the one executable), so argv[0] is read rather than the link's target.
    std::string startName =
        argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString() : ExecutableName();
    const Edition& edition = EditionForExecutable(startName);
    SelectEdition(edition, ExecutableFolder());
    const int editionModel = HwModel;
    const ProgramFolders folders = UseProgramFolders(SystemFolderPlaces());
    // A gang window's children are started by the same name, so that they are
    // the same edition, with its settings and data files.
    if (const std::string link = JoinPath(ExecutableFolder(), startName);
        startName != ExecutableName() && FileExists(link))
        TheGangPorts().childProgram = link;

    std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    CommandLine cl = ParseCommandLine(JoinArguments(args));
    if (cl.usage) {
        QMessageBox::information(nullptr, QString::fromStdString(AppTitle), QString::fromLatin1(kUsageText));
        return -1;
    }
    AutoMode = cl.autoMode ? 1 : 0;
    RunNo = cl.runNo;
    UsbNo = cl.usbNo;
    AutoTitle = cl.autoTitle;

    InstanceLock lock(QString::fromLatin1(kProductName));
    if (!AutoMode && !lock.Acquire()) return 0;  // the running one was asked to come forward
    if (!folders.swapProblem.empty()) {
        StartupNotice(folders.swapProblem + "\nFennick cannot hold a buffer without it and ends.", true);
        return -1;
    }
    if (!folders.dataProblem.empty())
        StartupNotice(folders.dataProblem + "\nFennick runs without its device list.", false);
    if (!folders.userProblem.empty())
        StartupNotice(folders.userProblem + "\nSettings made now are not kept.", false);

    WireServices();
    WireCommands();
    int exitCode = 0;
    try {
        if (AllocBuffers() == -1) {
            // No window exists yet to carry the buffer's own box.
            StartupNotice(fmt::sprintf("Can not create SWAP FILE!\n%s",
                                       SwapFile && !SwapFile->LastError.empty() ? SwapFile->LastError : SwapFileName),
                          true);
            FreeBuffers();
            return -1;
        }
        BindCfgDevice({&CurDevEntry, &CurDevName, DeviceRowsExist});
        LoadCfgFile(SettingsPath(), CfgKind::Settings);
        CheckLoadedSettings(editionModel, folders.data);
        SetLangId(static_cast<int>(svLangMenu.Get()));
        LoadQtTranslations();
        // Firmware and logic images come from the edition's data file.
        SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
            auto bytes = ReadDatItem(item);
            if (bytes.size() <= 4) return std::nullopt;
            return bytes;
        });
        StartSimulator();
        if (UseCyApi) CheckUsbDriver();
        // The simulated socket holds the chip of the selected device.
        DeviceSelectedHook() = [](int) { SimulatorSelectDevice(CurDevName); };

        TForm1 form;
        Form1 = &form;
        QtFrontend frontend;
        AttachMainWindow(frontend, form);
        lock.onRaiseRequest = [&form] {
            form.showNormal();
            form.raise();
            form.activateWindow();
        };
        SetMainMenuCaptions(form);
        BuildCatalogue();
        form.RestoreBounds();
        if (svMainMaximized.Get() == 1 && CfgLoaded == 1) {
            form.showMaximized();
        } else {
            form.show();
        }
        std::unique_ptr<CommandScript> script = CommandScript::FromEnvironment();
        PostStartUp(
            [&form, &script] { return script ? script->AnswerProductPrompt(&form) : ShowSelectProduct(&form); });
        DbgPrintf("GetOSVersion:%d", 0);
        DbgPrintf("%s", "UNKNOWN_PLATFORM");
        DbgPrintf("LibraryPath:%s", LibraryPath);

        StartGangChildLink();
        if (script) script->Start();
        exitCode = app.exec();
        ShutDown(&lock);
        Form1 = nullptr;
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString::fromStdString(fmt::sprintf("%s Error", AppTitle)),
                              QString::fromLocal8Bit(e.what()));
        Form1 = nullptr;
    }
    lock.Release();
    return exitCode;
}

}  // namespace fennick
