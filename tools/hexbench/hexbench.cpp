// Times the device buffer's whole-image work. A benchmark, not a test.
//
//   hexbench hex <work folder> <MiB> <runs>
//     Loads a random image as Intel hex into the buffer and saves it again,
//     beside objcopy doing the same conversions on the same files; the images
//     must come out equal. Prints, with medians in seconds:
//       hex-load ours S objcopy S
//       hex-save ours S objcopy S
//
//   hexbench growth <work folder> <MiB> <runs>
//     Binary load, checksum and binary save of a random image of that size,
//     run after run into one buffer, as in a session of the program; the
//     first run (into the new buffer) is not counted. The saved file must
//     equal the loaded one and the checksum the sum of its bytes. Prints the median of the whole and of each step, the
//     time per byte (also of the run not counted, and the processor time per byte), and the peak private memory of the
//     process (sampled) and its peak resident size:
//       growth MiB total S ns-per-byte N load S checksum S save S
//              warm-up-ns-per-byte N cpu-ns-per-byte N
//       memory MiB peak-private MB peak-resident MB
//
// The random data is the same stream for every size and tool (mt19937_64,
// seed 1): a smaller image is the start of a larger one.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "buffer/checksums.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "hexbench: %s\n", what.c_str());
    std::exit(1);
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Writes size bytes of the bench's random stream to path, synced to disk so
// that its write-back does not fall into a timed run; returns their byte sum.
std::uint32_t WriteRandomFile(const std::string& path, std::size_t size) {
    std::mt19937_64 rng(1);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    std::ofstream out(path, std::ios::binary);
    std::uint32_t sum = 0;
    for (std::size_t done = 0; done < size;) {
        for (auto& w : block) w = rng();
        const std::size_t n = std::min(size - done, block.size() * 8);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
        for (std::size_t i = 0; i < n; ++i) sum += bytes[i];
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
        done += n;
    }
    out.close();
    if (!out) Fail("cannot write " + path);
    Run("sync");
    return sum;
}

// Whole files compared in 1 MiB blocks.
bool SameFiles(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (true) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount()) return false;
        if (fa.gcount() == 0) return true;
        if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0) return false;
    }
}

// The buffer from address 0 against a binary file, byte for byte.
bool BufferEquals(const std::string& path, std::size_t size) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 16);
    for (std::size_t a = 0; a < size; a += block.size()) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (static_cast<std::size_t>(in.gcount()) != std::min(block.size(), size - a)) return false;
        for (std::size_t i = 0; i < static_cast<std::size_t>(in.gcount()); ++i)
            if (fennick::GetBufByte(static_cast<std::uint32_t>(a + i)) != static_cast<std::uint8_t>(block[i]))
                return false;
    }
    return true;
}

void FreshBuffer(const fs::path& dir) {
    fennick::LibraryPath = dir.string();
    if (fennick::AllocBuffers() != 1) Fail("the buffer's swap file cannot be created in " + dir.string());
}

int Hex(const fs::path& dir, std::size_t size, int runs) {
    const std::string bin = (dir / "image.bin").string(), hex = (dir / "image.hex").string();
    const std::string ours = (dir / "ours.hex").string(), oursBin = (dir / "ours.bin").string();
    const std::string theirs = (dir / "theirs.bin").string(), theirsHex = (dir / "theirs.hex").string();
    WriteRandomFile(bin, size);
    // The input of both loads: the peer's hex of the random image.
    if (!Run("objcopy -I binary -O ihex " + bin + " " + hex)) Fail("objcopy is needed");

    FreshBuffer(dir);
    std::vector<double> loadOurs, loadTheirs, saveOurs, saveTheirs;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        if (fennick::LoadHexFile(hex, 0, 0) != 1) Fail("our hex load failed");
        loadOurs.push_back(Seconds(t0));
        t0 = Clock::now();
        if (!Run("objcopy -I ihex -O binary " + hex + " " + theirs)) Fail("objcopy's hex load failed");
        loadTheirs.push_back(Seconds(t0));
        t0 = Clock::now();
        if (fennick::SaveBufHex(ours, 0, static_cast<std::uint32_t>(size - 1), 1, {}) != 1) Fail("our hex save failed");
        saveOurs.push_back(Seconds(t0));
        t0 = Clock::now();
        if (!Run("objcopy -I binary -O ihex " + bin + " " + theirsHex)) Fail("objcopy's hex save failed");
        saveTheirs.push_back(Seconds(t0));
    }

    // Loads: our buffer holds what the peer made of the same hex, and that is
    // the random image. Saves: our hex, read back by the peer, is the image.
    const bool loadSame = BufferEquals(theirs, size) && SameFiles(theirs, bin);
    const bool saveSame = Run("objcopy -I ihex -O binary " + ours + " " + oursBin) && SameFiles(oursBin, bin);
    fennick::FreeBuffers();

    std::printf("hex-load ours %.4f objcopy %.4f images %s\n", Median(loadOurs), Median(loadTheirs),
                loadSame ? "equal" : "DIFFER");
    std::printf("hex-save ours %.4f objcopy %.4f images %s\n", Median(saveOurs), Median(saveTheirs),
                saveSame ? "equal" : "DIFFER");
    return loadSame && saveSame ? 0 : 1;
}

// Private memory of this process now, in bytes (clean and dirty private pages).
std::uint64_t PrivateBytes() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    std::uint64_t kb = 0, total = 0;
    while (in >> key) {
        if (key == "Private_Clean:" || key == "Private_Dirty:") {
            in >> kb;
            total += kb;
        }
        in.ignore(1 << 10, '\n');
    }
    return total * 1024;
}

// Samples the private memory every few milliseconds while it lives.
class PeakSampler {
public:
    PeakSampler()
        : thread_([this] {
              while (!stop_) {
                  peak_ = std::max<std::uint64_t>(peak_, PrivateBytes());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~PeakSampler() { Stop(); }
    std::uint64_t Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        peak_ = std::max<std::uint64_t>(peak_, PrivateBytes());
        return peak_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> peak_{0};
    std::thread thread_;
};

// Processor time of the process (all threads, user and system), in seconds.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int Growth(const fs::path& dir, std::size_t size, int runs) {
    const std::string bin = (dir / "image.bin").string(), out = (dir / "saved.bin").string();
    const std::uint32_t sum = WriteRandomFile(bin, size);
    const auto last = static_cast<std::uint32_t>(size - 1);

    // The memory is sampled in the run not counted, which does the same work:
    // the sampling thread costs processor time.
    auto sampler = std::make_unique<PeakSampler>();
    std::uint64_t peak = 0;
    std::vector<double> total, load, check, save, cpu;
    bool sumSame = true;
    double warmUp = 0;
    // One buffer for all runs, as in a session of the program. The first run
    // grows it and is not counted: it pays for what the system does once (a
    // virtual machine taking memory from its host for the page cache).
    FreshBuffer(dir);
    for (int i = -1; i < runs; ++i) {
        // Each run starts from the same state: no saved file to replace and
        // nothing of the run before still on its way to the disk.
        fs::remove(out);
        Run("sync");
        const double c0 = CpuSeconds();
        const auto t0 = Clock::now();
        if (fennick::LoadBinFile(bin, 0, 0) != 1) Fail("our binary load failed");
        const auto t1 = Clock::now();
        if (fennick::CalcChecksum(0, last) != 1) Fail("our checksum failed");
        const auto t2 = Clock::now();
        if (fennick::SaveBinFile(out, 0, last) != 1) Fail("our binary save failed");
        const auto t3 = Clock::now();
        const double c3 = CpuSeconds();
        sumSame = sumSame && fennick::ChkSumValue == sum;
        if (i < 0) {
            warmUp = std::chrono::duration<double>(t3 - t0).count();
            peak = sampler->Stop();
            sampler.reset();
            continue;
        }
        auto s = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
        load.push_back(s(t0, t1));
        check.push_back(s(t1, t2));
        save.push_back(s(t2, t3));
        total.push_back(s(t0, t3));
        cpu.push_back(c3 - c0);
    }
    fennick::FreeBuffers();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const bool fileSame = SameFiles(out, bin);
    fs::remove(out);

    const double mib = static_cast<double>(size >> 20);
    const double perByte = 1e9 / static_cast<double>(size);
    std::printf(
        "growth %.0f total %.4f ns-per-byte %.4f load %.4f checksum %.4f save %.4f warm-up-ns-per-byte %.4f "
        "cpu-ns-per-byte %.4f %s\n",
        mib, Median(total), Median(total) * perByte, Median(load), Median(check), Median(save), warmUp * perByte,
        Median(cpu) * perByte, fileSame && sumSame ? "images equal" : "images DIFFER");
    std::printf("memory %.0f peak-private %.1f peak-resident %.1f\n", mib, static_cast<double>(peak) / 1e6,
                static_cast<double>(ru.ru_maxrss) * 1024 / 1e6);
    return fileSame && sumSame ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: hexbench hex|growth <work folder> <MiB> <runs>\n");
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path dir = argv[2];
    const std::size_t size = std::stoul(argv[3]) << 20;
    const int runs = std::max(1, std::atoi(argv[4]));
    fs::create_directories(dir);
    if (mode == "hex") return Hex(dir, size, runs);
    if (mode == "growth") return Growth(dir, size, runs);
    std::fprintf(stderr, "hexbench: unknown mode %s\n", mode.c_str());
    return 2;
}
