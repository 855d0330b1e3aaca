// The edition data file: its directory, every item it names, the byte, word
// and token readers over each item, and the stand-in mark of firmware and
// logic images.
#include <cstdint>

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CloseDatFile();
    fuzz::WriteFile(DatFileName, {data, size});
    // Items below 16 and the device list: the directory's first entries and
    // the one item the catalogue reads.
    static constexpr int kItems[] = {0, 1, 2, 3, 7, 15, kDatItemDeviceList, 65535, -1};
    for (int n : kItems) {
        const int len = OpenDatItem(n);
        (void)DatFileError();
        if (len <= 0) continue;
        const auto ulen = static_cast<std::uint32_t>(len);
        for (std::uint32_t i : {0u, 1u, ulen / 2, ulen - 1, ulen, ulen + 1, 0xFFFFFFFFu}) {
            (void)GetDatByte(i);
            (void)GetDatWord(i);
        }
        std::string token;
        std::uint32_t pos = 0;
        for (int k = 0; k < 64 && pos < ulen; ++k) pos = GetDatToken(pos, token);
        const auto bytes = ReadDatItem(n);
        (void)ReadStandInMark(bytes);
    }
    CloseDatFile();
    return 0;
}
