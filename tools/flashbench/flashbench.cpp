// Times program + verify and read of a random 16 MiB image on a W25Q128FV in
// the socket of a simulated Yorvane-III (byte-wide bus engine), simulator
// included, beside flashrom writing and reading its emulated W25Q128FV from
// the same file. The simulated chip must then hold the image, as must the
// peer's emulated chip, and both reads must give it back. Also counts the USB
// transfers of programming. A benchmark, not a test:
//   flashbench <work folder> <runs>
// prints medians in seconds:
//   spi-program ours S flashrom S chips equal
//   spi-read ours S flashrom S images equal
//   usb-transfers per-MiB-programmed N auto-per-MiB N
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median wall time of runs calls of fn, each after prepare (not timed).
template <typename Prepare, typename Fn>
double MedianRun(int runs, Prepare prepare, Fn fn) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto t0 = Steady::now();
        if (!fn()) std::exit(1);
        t.push_back(std::chrono::duration<double>(Steady::now() - t0).count());
    }
    return Median(t);
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The bench's random stream (mt19937_64, seed 1), as the buffer bench makes it.
std::vector<std::uint8_t> RandomImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    std::mt19937_64 rng(1);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t w = rng();
        std::memcpy(image.data() + i, &w, std::min<std::size_t>(8, size - i));
    }
    return image;
}

bool FileIs(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return got == bytes;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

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
    if (argc < 3) {
        std::fprintf(stderr, "usage: flashbench <work folder> <runs>\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    fs::create_directories(dir);
    if (std::system("command -v flashrom >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "flashbench: flashrom is needed\n");
        return 1;
    }

    const std::vector<std::uint8_t> image = RandomImage(kSize), blank(kSize, 0xFF);
    const std::string file = (dir / "image.bin").string(), back = (dir / "back.bin").string();
    const std::string peerChip = (dir / "peer-chip.bin").string();
    WriteFile(file, image);

    QuietFrontend ui;
    SetFrontend(&ui);
    const DeviceEntry* dev = nullptr;
    sim::UsbProgrammer* prog = SetUp(dir, &dev);
    if (!prog) {
        std::fprintf(stderr, "flashbench: the simulated programmer did not come up: %s\n", ui.last.c_str());
        return 1;
    }
    auto& chip = prog->board().Sock().chip->Array();
    if (LoadBinFile(file, 0, 0) != 1) {
        std::fprintf(stderr, "flashbench: the image did not load: %s\n", ui.last.c_str());
        return 1;
    }
    auto command = [&](int code, const char* name) {
        const bool ok = Command(code) == 1;
        if (!ok) {
            std::fprintf(stderr, "flashbench: %s failed:\n%s", name, ui.last.c_str());
            for (const auto& e : prog->trace().Errors()) std::fprintf(stderr, "simulator: %s\n", e.c_str());
        }
        return ok;
    };

    // USB transfers of programming alone (no blank check, no verify), once.
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    std::fill(chip.begin(), chip.end(), 0xFF);
    const int before = prog->Transfers();
    if (!command(kCmdProgram, "Program")) return 1;
    const double perMib = static_cast<double>(prog->Transfers() - before) / (kSize >> 20);
    const bool programSame = chip == image;
    svBlankBeforePgm.Set(1);
    svVfyAfterPgm.Set(1);

    // Auto on a blank chip: blank check, program, verify; the peer reads the
    // chip before it writes and verifies after.
    int autoTransfers = 0;
    const double ourWrite = MedianRun(
        runs,
        [&] {
            std::fill(chip.begin(), chip.end(), 0xFF);
            autoTransfers = prog->Transfers();
        },
        [&] { return command(kCmdAuto, "Auto"); });
    autoTransfers = prog->Transfers() - autoTransfers;
    if (std::getenv("FLASHBENCH_LOG")) std::fprintf(stderr, "%s", ui.last.c_str());
    const bool chipSame = chip == image;

    // Read into a cleared buffer each run.
    const double ourRead = MedianRun(
        runs, [&] { FillBuf(0, kSize - 1, 0x00); }, [&] { return command(kCmdRead, "Read"); });
    bool bufSame = true;
    for (std::uint32_t a = 0; a < kSize && bufSame; ++a) bufSame = GetBufByte(a) == image[a];
    FreeBuffers();
    SetFrontend(nullptr);

    // The peer's emulated chip lives in a file: blank before each write.
    const std::string peer = "flashrom -p dummy:emulate=W25Q128FV,image=" + peerChip + " ";
    auto peerRun = [&](const std::string& args) {
        if (Run(peer + args + " >/dev/null 2>&1")) return true;
        std::fprintf(stderr, "flashbench: flashrom %s failed\n", args.c_str());
        return false;
    };
    const double peerWrite = MedianRun(
        runs, [&] { WriteFile(peerChip, blank); }, [&] { return peerRun("-w " + file); });
    const bool peerChipSame = FileIs(peerChip, image);
    const double peerRead = MedianRun(
        runs, [&] { fs::remove(back); }, [&] { return peerRun("-r " + back); });
    const bool peerReadSame = FileIs(back, image);

    auto verdict = [](bool same) { return same ? "equal" : "DIFFER"; };
    std::printf("spi-program ours %.4f flashrom %.4f chips %s\n", ourWrite, peerWrite,
                verdict(chipSame && programSame && peerChipSame));
    std::printf("spi-read ours %.4f flashrom %.4f images %s\n", ourRead, peerRead, verdict(bufSame && peerReadSame));
    std::printf("usb-transfers per-MiB-programmed %.1f auto-per-MiB %.1f\n", perMib,
                static_cast<double>(autoTransfers) / (kSize >> 20));
    return chipSame && programSame && peerChipSame && bufSame && peerReadSame ? 0 : 1;
}
