// The POF reader: header, packets of tag, length and data, and the CRC packet.
#include <cstdint>

#include "buffer/image_io.h"
#include "buffer/pof.h"
#include "fuzz_input.h"

using namespace fennick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteFile("image.pof", {data, size});
    static FlatImage image(1u << 16);
    (void)LoadPofImage(path, image);
    return 0;
}
