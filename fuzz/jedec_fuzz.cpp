// The JEDEC reader: fuse rows, default state, E and U fields, vectors and the
// checksum, for a fuse-map device and a memory device of several sizes.
#include <cstdint>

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
    dev.size = in.Word() % (kJedMaxFuses + 2);
    dev.fuseRowLen = static_cast<std::int32_t>(in.Byte()) - 1;
    dev.uesAddr = in.Word() % (kJedMaxFuses + 2);
    dev.uesLen = static_cast<std::int32_t>(in.Byte()) - 1;
    dev.pinCount = in.Byte() % 100;
    const std::string path = fuzz::WriteFile("image.jed", in.Rest());

    static FlatImage image(kJedMaxFuses / 8 + 1);
    std::uint32_t checksum = 0, blown = 0;
    (void)LoadJedImage(path, dev, image, checksum, blown);
    (void)LoadJedVectorsFrom(path, dev.pinCount);
    (void)ReadJedVectors(in.RestText(), dev.pinCount);
    return 0;
}
