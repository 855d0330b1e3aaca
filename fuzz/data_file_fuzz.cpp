// The edition data file: its directory, every item it names, the byte, word
// and token readers over each item, and the stand-in mark of firmware and
// logic images. Each item must give exactly the bytes its directory entry
// points at.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "core/data_file.h"
#include "core/program_state.h"
#include "fuzz_input.h"
#include "platform/stand_in.h"

using namespace fennick;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LibraryPath = fuzz::Folder();
    DatFileName = "fuzz.dat";
    return 0;
}

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The item as the directory describes it, read straight from the bytes: its
// length and where it starts, or -1 when it is missing or lies outside.
std::int64_t ExpectedLength(std::span<const std::uint8_t> file, int n, std::uint32_t* offset) {
    if (n < 0) return -1;
    const std::uint64_t entry = 2 + 8ull * static_cast<std::uint64_t>(n);
    if (entry + 8 > file.size()) return -1;
    *offset = Le32(&file[entry]);
    const std::uint32_t length = Le32(&file[entry + 4]);
    if (length != 0 && std::uint64_t{*offset} + length > file.size()) return -1;
    return length;
}

void Fail(const char* what, int n) {
    std::fprintf(stderr, "item %d: %s\n", n, what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CloseDatFile();
    const std::span<const std::uint8_t> file(data, size);
    fuzz::WriteFile(DatFileName, file);
    // Items below 16 and the device list: the directory's first entries and
    // the one item the catalogue reads.
    static constexpr int kItems[] = {0, 1, 2, 3, 7, 15, kDatItemDeviceList, 65535, -1};
    for (int n : kItems) {
        std::uint32_t offset = 0;
        const std::int64_t want = ExpectedLength(file, n, &offset);
        const int len = OpenDatItem(n);
        (void)DatFileError();
        if (len != std::max<std::int64_t>(want, 0)) Fail("wrong length", n);
        if (len <= 0) continue;
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(len); ++i)
            if (GetDatByte(i) != data[offset + i]) Fail("wrong byte", n);
        const auto ulen = static_cast<std::uint32_t>(len);
        for (std::uint32_t i : {0u, 1u, ulen / 2, ulen - 1, ulen, ulen + 1, 0xFFFFFFFFu}) {
            (void)GetDatByte(i);
            (void)GetDatWord(i);
        }
        std::string token;
        std::uint32_t pos = 0;
        for (int k = 0; k < 64 && pos < ulen; ++k) pos = GetDatToken(pos, token);
        const auto bytes = ReadDatItem(n);
        if (!std::equal(bytes.begin(), bytes.end(), data + offset) || bytes.size() != ulen) Fail("wrong bytes", n);
        (void)ReadStandInMark(bytes);
    }
    CloseDatFile();
    return 0;
}
