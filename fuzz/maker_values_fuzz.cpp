// The maker's values file ("key = value" lines) in the program folder.
#include <cstdint>

#include "fuzz_input.h"
#include "hw/maker_values.h"

using namespace fennick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ResetMakerValues();
    fuzz::WriteFile("maker.conf", {data, size});
    (void)LoadMakerValues(fuzz::Folder());
    return 0;
}
