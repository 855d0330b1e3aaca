// The POF reader: header, packets of tag, length and data, and the CRC packet.
#include <cstdint>
#include <cstdlib>

#include "buffer/image_io.h"
#include "buffer/pof.h"
#include "fuzz_input.h"

using namespace fennick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteFile("image.pof", {data, size});
    static FlatImage image(1u << 16);
    const int applied = image.applied;
    // A refused file leaves the buffer as it was.
    if (LoadPofImage(path, image) != 1 && image.applied != applied) std::abort();
    return 0;
}
