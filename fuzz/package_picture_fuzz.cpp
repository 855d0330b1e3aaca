// The package pictures of the data file: JPEG bytes of a user's own data file
// decoded for the device information window.
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "ui/jpeg_image.h"

using namespace fennick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    auto image = DecodeJpeg({data, size}, &why);
    // A refused picture says why; an accepted one has its pixels.
    if (!image && why.empty()) std::abort();
    if (image && (image->isNull() || image->width() <= 0 || image->height() <= 0)) std::abort();
    return 0;
}
