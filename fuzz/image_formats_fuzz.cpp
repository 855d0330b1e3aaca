// The hex readers (Intel, Motorola, Tektronix, ASCII hex, and the detection
// that picks one) on arbitrary file contents. The first bytes choose the
// options the load commands pass; the rest is the file.
#include <cstdint>

#include "buffer/hex_files.h"
#include "buffer/image_io.h"
#include "fuzz_input.h"

using namespace fennick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.Byte();
    const std::uint32_t fileOffset = (mode & 1) ? in.Word() : 0;
    const std::uint32_t bufStart = (mode & 2) ? in.Word() : 0;
    const bool detect = (mode & 4) != 0;
    const std::string path = fuzz::WriteFile("image.hex", in.Rest());

    // The load command reads, checks and tallies the whole file, then stores it.
    static FlatImage image(1u << 16);
    (void)LoadHexImage(path, fileOffset, bufStart, detect, image);
    return 0;
}
