// The hex readers (Intel, Motorola, Tektronix, ASCII hex, and the detection
// that picks one) on arbitrary file contents. The first bytes choose the
// options the load commands pass; the rest is the file. What a file loads
// into the first 64 KB is saved in each hex format and must read back the same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "buffer/hex_files.h"
#include "buffer/hex_reader.h"
#include "buffer/image_io.h"
#include "fuzz_input.h"

using namespace fennick;

namespace {

constexpr std::uint32_t kImage = 1u << 16;

void RoundTrip(const HexReadResult& loaded) {
    static FlatImage first(kImage), again(kImage);
    std::fill(first.bytes.begin(), first.bytes.end(), 0xFF);
    loaded.image.ApplyTo(first.bytes);
    std::uint64_t lo = kImage, hi = 0;
    for (const StagedImage::Run& r : loaded.image.Runs()) {
        if (r.length == 0 || r.address >= kImage) continue;
        lo = std::min<std::uint64_t>(lo, r.address);
        hi = std::max<std::uint64_t>(hi, std::min<std::uint64_t>(std::uint64_t{r.address} + r.length, kImage) - 1);
    }
    if (lo > hi) return;
    const std::string path = fuzz::Folder() + "/saved.hex";
    for (int kind = 1; kind <= 3; ++kind) {
        if (SaveHexImage(path, first, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi), kind,
                         FileDevice{}) != 1)
            continue;
        HexReadResult back = ReadHexFile(path, HexReadOptions{});
        std::fill(again.bytes.begin(), again.bytes.end(), 0xFF);
        back.image.ApplyTo(again.bytes);
        if (back.status != HexReadStatus::Ok ||
            !std::equal(first.bytes.begin() + lo, first.bytes.begin() + hi + 1, again.bytes.begin() + lo)) {
            std::fprintf(stderr, "saved as kind %d, %llx..%llx reads back otherwise\n", kind,
                         static_cast<unsigned long long>(lo), static_cast<unsigned long long>(hi));
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.Byte();
    const std::uint32_t fileOffset = (mode & 1) ? in.Word() : 0;
    const std::uint32_t bufStart = (mode & 2) ? in.Word() : 0;
    const bool detect = (mode & 4) != 0;
    const std::string path = fuzz::WriteFile("image.hex", in.Rest());

    // The load command reads, checks and tallies the whole file, then stores it.
    static FlatImage image(kImage);
    const int applied = image.applied;
    if (LoadHexImage(path, fileOffset, bufStart, detect, image) != 1) {
        // A refused file leaves the buffer as it was.
        if (image.applied != applied) std::abort();
        return 0;
    }

    HexReadOptions options;
    options.fileOffset = fileOffset;
    options.bufStart = bufStart;
    options.detect = detect;
    RoundTrip(ReadHexFile(path, options));
    return 0;
}
