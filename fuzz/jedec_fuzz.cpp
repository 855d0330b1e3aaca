// The JEDEC reader: fuse rows, default state, E and U fields, vectors and the
// checksum, for a fuse-map device and a memory device of several sizes. A
// fuse map that loads is saved and must load back fuse for fuse.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "buffer/image_io.h"
#include "buffer/jedec.h"
#include "fuzz_input.h"

using namespace fennick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.Byte();
    FileDevice dev;
    dev.fuseMap = (mode & 1) != 0;
    dev.algo = in.Byte();
    dev.subAlgo = in.Byte();
    dev.subAlgo1 = in.Byte();
    dev.option = in.Byte();
    // Up to the largest fuse map a file may hold, and one past it.
    // Small maps mostly; up to the largest a file may hold, and one past it.
    dev.size = in.Word() % ((mode & 2) ? kJedMaxFuses + 2 : 4096);
    dev.fuseRowLen = static_cast<std::int32_t>(in.Byte()) - 1;
    dev.uesAddr = in.Word() % (kJedMaxFuses + 2);
    dev.uesLen = static_cast<std::int32_t>(in.Byte()) - 1;
    dev.pinCount = in.Byte() % 100;
    const std::string path = fuzz::WriteFile("image.jed", in.Rest());

    static FlatImage image(kJedMaxFuses / 8 + 1);
    std::uint32_t checksum = 0, blown = 0;
    const int applied = image.applied;
    const int loaded = LoadJedImage(path, dev, image, checksum, blown);
    // A refused file leaves the buffer as it was.
    if (loaded != 1 && image.applied != applied) std::abort();
    (void)LoadJedVectorsFrom(path, dev.pinCount);
    (void)ReadJedVectors(in.RestText(), dev.pinCount);
    if (loaded != 1 || !dev.fuseMap || dev.size == 0 || dev.size > 65536) return 0;

    // The fuse map as loaded, saved and loaded again over the opposite bits.
    const std::string saved = fuzz::Folder() + "/saved.jed";
    if (SaveJedImage(saved, dev, image, "") != 1) std::abort();
    static FlatImage back(kJedMaxFuses / 8 + 1);
    for (std::size_t i = 0; i < back.bytes.size(); ++i) back.bytes[i] = static_cast<std::uint8_t>(~image.bytes[i]);
    std::uint32_t backSum = 0, backBlown = 0;
    if (LoadJedImage(saved, dev, back, backSum, backBlown) != 1) {
        std::fprintf(stderr, "a saved fuse map does not load\n");
        std::abort();
    }
    for (std::uint32_t f = 0; f < dev.size; ++f) {
        const int a = (image.bytes[f >> 3] >> (f & 7)) & 1, b = (back.bytes[f >> 3] >> (f & 7)) & 1;
        if (a != b) {
            std::fprintf(stderr, "fuse %u reads back as %d, was %d\n", f, b, a);
            std::abort();
        }
    }
    return 0;
}
