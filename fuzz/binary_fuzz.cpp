// The binary loader into the device buffer: file offset and buffer address
// from the first bytes, the rest as the file, which the buffer must then hold.
#include <cstdint>

#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "fuzz_input.h"

using namespace fennick;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LibraryPath = fuzz::Folder();
    if (AllocBuffers() != 1) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::uint64_t fileOffset = in.Word();
    fileOffset |= std::uint64_t{in.Word()} << 32;
    // Offsets past the file matter, not their size: a few above the input.
    if (fileOffset > 1024 && fileOffset < (1ull << 63)) fileOffset %= 1024;
    // Addresses up to 16 MiB keep the swap file small; the page arithmetic
    // near the top of the range is reached by the offsets.
    const std::uint32_t bufAddress = in.Word() & 0x00FFFFFFu;
    const auto file = in.Rest();
    const std::string path = fuzz::WriteFile("image.bin", file);
    if (LoadBinFile(path, fileOffset, bufAddress) != 1) return 0;
    // The buffer holds the file from the offset on, at the address.
    if (fileOffset >= file.size()) std::abort();
    for (std::size_t i = static_cast<std::size_t>(fileOffset); i < file.size(); ++i)
        if (GetBufByte(bufAddress + static_cast<std::uint32_t>(i - fileOffset)) != file[i]) std::abort();
    return 0;
}
