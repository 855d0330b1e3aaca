// Times program + verify and read of a random 16 MiB image on a W25Q128FV in
// the socket of a simulated Yorvane-III (byte-wide bus engine), simulator
// included, beside flashrom writing and reading its emulated W25Q128FV when
// flashrom is on the PATH. A benchmark, not a test:
//   flashbench [work folder] [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "algo/families/families.h"
#include "algo/serial/w25q.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/device_registration.h"
#include "core/data_file.h"
#include "core/frontend.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/connection.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/hw_services.h"
#include "hw/link_state.h"
#include "hw/maker_values.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/host_clock.h"
#include "sim/sim_usb_port.h"

namespace {

namespace fs = std::filesystem;
using namespace fennick;
using Steady = std::chrono::steady_clock;

constexpr char kDevice[] = "W25Q128FV";
constexpr int kModel = 8;
constexpr std::uint32_t kSize = 16u << 20;

// Answers Yes to every question and keeps the last log lines for a failure.
class QuietFrontend : public Frontend {
public:
    void AppendLog(std::string_view line, LogStyle) override { Keep(line); }
    void ReplaceLastLog(std::string_view line) override { Keep(line); }
    void RemoveLastLog() override {}
    bool TraceVisible() const override { return false; }
    void AppendTrace(std::string_view) override {}
    bool AskYesNo(std::string_view, std::string_view) override { return true; }
    void ShowMessage(std::string_view text, std::string_view, BoxIcon) override { Keep(text); }
    void SetProgress(int) override {}
    void SetStatusText(int, std::string_view) override {}
    void EnableMenus() override {}
    // The last lines, one a line.
    std::string last;

private:
    void Keep(std::string_view line) {
        last += std::string(line) + "\n";
        if (last.size() > 4000) last.erase(0, last.size() - 4000);
    }
};

struct Timing {
    double best = 1e9;
    double virtualSeconds = 0;
};

template <typename Prepare, typename Fn>
Timing Best(int runs, Prepare prepare, Fn fn) {
    Timing t;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const std::uint64_t v0 = fennick::Clock().NowUs();
        const auto t0 = Steady::now();
        if (!fn()) {
            std::fprintf(stderr, "run failed\n");
            std::exit(1);
        }
        t.best = std::min(t.best, std::chrono::duration<double>(Steady::now() - t0).count());
        t.virtualSeconds = static_cast<double>(fennick::Clock().NowUs() - v0) / 1e6;
    }
    return t;
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveFlashrom() { return std::system("command -v flashrom >/dev/null 2>&1") == 0; }

// The program's data file, catalogue and families, and one simulated
// programmer of the model with the device's chip in its socket, connected and
// the device selected as a user does.
sim::UsbProgrammer* SetUp(const fs::path& dir, const DeviceEntry** dev) {
    ResetProgramState();
    ResetServices();
    ResetMakerValues();
    ResetHwFunc();
    ClearBindSlots();
    ResetUsbTransport();
    ResetUsbQueue();
    CurDev = CurDevRecord{};
    fs::copy_file(fs::path(FENNICK_BIN_DIR) / "fq.dat", dir / "fq.dat", fs::copy_options::overwrite_existing);
    LibraryPath = dir.string();
    DatFileName = "fq.dat";
    SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
        auto v = ReadDatItem(item);
        if (v.size() <= 4) return std::nullopt;
        return v;
    });
    RegisterHwServices();
    InstallUsbDriverSet(true);

    auto port = std::make_unique<sim::SimUsbPort>();
    sim::UsbProgrammerSetup s;
    s.model = kModel;
    s.vendor = Maker().usbVendor;
    s.makerTag = Maker().makerTag;
    s.eepromUnlock = Maker().eepromUnlock;
    s.serial = "Y3-00001";
    sim::UsbProgrammer* prog = &port->Plug(s);
    const fs::path chips = dir / "chips";
    fs::create_directories(chips);
    port->SetImageFolder(chips.string());
    port->SelectDevice(kDevice);
    InstallClock(port->Clock().get());
    InstallUsbPort(std::move(port));

    ResetDeviceList();
    ClearAlgoRecords();
    ClearRegistrations();
    RegisterFamilies();
    BuildCatalogue();
    if (AllocBuffers() != 1) return nullptr;
    ResetSequencer();
    RegisterEngineServices();

    *dev = nullptr;
    for (const auto& e : DeviceList)
        if (e.Name == kDevice && !*dev) *dev = &e;
    if (!*dev) return nullptr;
    svInsertTest.Set(0);
    svIdCheck.Set(0);
    svBlankBeforePgm.Set(1);
    svVfyAfterPgm.Set(1);
    svEraseBeforePgm.Set(0);
    svVfyAfterRd.Set(0);
    svChecksumDevAfterAuto.Set(0);
    SplitMode = 0;
    HwModel = kModel;
    ModelName = DefaultModelName(kModel);
    SetCurDev(**dev, 0);
    if (ConnectProgrammer(kConnectStartup) != 1) return nullptr;
    SetCurDev(**dev, 0);
    BindHwFunc();
    Init_SW25QxxxY2_530(1);  // what the option panel does on selection: the main array alone
    return prog;
}

int Command(int code) {
    ClearLinkFailure();
    int mark = LogLineCount();
    return RunOp(mark, code);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "flashbench";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    fs::create_directories(dir);

    std::vector<std::uint8_t> image(kSize);
    std::mt19937 rng(1);
    for (auto& b : image) b = static_cast<std::uint8_t>(rng());
    const std::string file = (dir / "image.bin").string(), back = (dir / "back.bin").string();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), kSize);

    QuietFrontend ui;
    SetFrontend(&ui);
    const DeviceEntry* dev = nullptr;
    sim::UsbProgrammer* prog = SetUp(dir, &dev);
    if (!prog) {
        std::fprintf(stderr, "the simulated programmer did not come up: %s\n", ui.last.c_str());
        return 1;
    }
    auto& chip = prog->board().Sock().chip->Array();
    if (LoadBinFile(file, 0, 0) != 1) {
        std::fprintf(stderr, "the image did not load: %s\n", ui.last.c_str());
        return 1;
    }

    // Program + verify (Auto with a blank check first) on a blank chip each run.
    const Timing write = Best(
        runs, [&] { std::fill(chip.begin(), chip.end(), 0xFF); },
        [&] {
            const bool ok = Command(kCmdAuto) == 1;
            if (!ok) {
                std::fprintf(stderr, "Auto failed:\n%s", ui.last.c_str());
                for (const auto& e : prog->trace().Errors()) std::fprintf(stderr, "simulator: %s\n", e.c_str());
            }
            return ok;
        });
    if (std::getenv("FLASHBENCH_LOG")) std::fprintf(stderr, "%s", ui.last.c_str());
    const bool chipSame = chip == image;

    // Read into a cleared buffer each run.
    const Timing read = Best(
        runs, [&] { FillBuf(0, kSize - 1, 0x00); },
        [&] {
            const bool ok = Command(kCmdRead) == 1;
            if (!ok) std::fprintf(stderr, "Read failed:\n%s", ui.last.c_str());
            return ok;
        });
    bool bufSame = true;
    for (std::uint32_t a = 0; a < kSize && bufSame; ++a) bufSame = GetBufByte(a) == image[a];

    std::optional<double> fw, fr;
    if (HaveFlashrom()) {
        const std::string base = "flashrom -p dummy:emulate=W25Q128FV ";
        fw = Best(
                 runs, [] {}, [&] { return Run(base + "-w " + file + " >/dev/null 2>&1"); })
                 .best;
        fr = Best(
                 runs, [] {}, [&] { return Run(base + "-r " + back + " >/dev/null 2>&1"); })
                 .best;
    }
    FreeBuffers();
    SetFrontend(nullptr);

    std::printf("%s on simulated model %d, %u MiB random image, best of %d runs\n", kDevice, kModel, kSize >> 20, runs);
    std::printf("%-16s %10s %14s %12s %12s\n", "step", "ours (s)", "flashrom (s)", "ratio", "virtual (s)");
    auto row = [](const char* step, const Timing& t, std::optional<double> theirs) {
        if (theirs)
            std::printf("%-16s %10.3f %14.3f %12.2f %12.6f\n", step, t.best, *theirs, t.best / *theirs,
                        t.virtualSeconds);
        else
            std::printf("%-16s %10.3f %14s %12s %12.6f\n", step, t.best, "-", "-", t.virtualSeconds);
    };
    row("program+verify", write, fw);
    row("read", read, fr);
    if (!fw) std::printf("flashrom is not on the PATH: no side-by-side figures\n");
    std::printf("chip after program %s; buffer after read %s\n", chipSame ? "matches" : "DIFFERS",
                bufSame ? "matches" : "DIFFERS");
    return chipSame && bufSame ? 0 : 1;
}
