// Times loading and saving a 16 MiB image as Intel hex through the device
// buffer, beside objcopy doing the same conversions. A benchmark, not a test:
//   hexbench [work folder] [MiB]
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;

template <typename Fn>
double Best(Fn fn) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = Clock::now();
        if (!fn()) {
            std::fprintf(stderr, "run failed\n");
            std::exit(1);
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "hexbench";
    const std::size_t size = (argc > 2 ? std::stoul(argv[2]) : 16) << 20;
    fs::create_directories(dir);
    const std::string bin = (dir / "image.bin").string(), hex = (dir / "image.hex").string();
    const std::string ours = (dir / "ours.hex").string(), back = (dir / "back.bin").string();

    std::vector<char> data(size);
    std::mt19937 rng(1);
    for (char& c : data) c = static_cast<char>(rng());
    std::ofstream(bin, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!Run("objcopy -I binary -O ihex " + bin + " " + hex)) {
        std::fprintf(stderr, "objcopy is needed\n");
        return 1;
    }

    fennick::LibraryPath = dir.string();
    if (fennick::AllocBuffers() != 1) return 1;

    const double loadOurs = Best([&] { return fennick::LoadHexFile(hex, 0, 0) == 1; });
    const double loadTheirs = Best([&] { return Run("objcopy -I ihex -O binary " + hex + " " + back); });
    const double saveOurs =
        Best([&] { return fennick::SaveBufHex(ours, 0, static_cast<std::uint32_t>(size - 1), 1, {}) == 1; });
    const double saveTheirs = Best([&] { return Run("objcopy -I binary -O ihex " + bin + " " + back); });

    // The loaded image must be the binary.
    bool same = true;
    for (std::size_t a = 0; a < size && same; a += 4093)
        same = fennick::GetBufByte(static_cast<std::uint32_t>(a)) == static_cast<std::uint8_t>(data[a]);
    fennick::FreeBuffers();

    std::printf("image %zu MiB, best of %d runs\n", size >> 20, kRuns);
    std::printf("load  Intel hex: ours %.3f s, objcopy %.3f s (ratio %.2f)\n", loadOurs, loadTheirs,
                loadOurs / loadTheirs);
    std::printf("save  Intel hex: ours %.3f s, objcopy %.3f s (ratio %.2f)\n", saveOurs, saveTheirs,
                saveOurs / saveTheirs);
    std::printf("loaded image %s\n", same ? "matches" : "DIFFERS");
    return same ? 0 : 1;
}
