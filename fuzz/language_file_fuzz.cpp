// The Japanese message file: read whole on first use, then every message
// number looked up through it; every text it gives is whole UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "fuzz_input.h"

using namespace fennick;

namespace {

// Whole UTF-8 sequences only: the texts go to the widgets as UTF-8.
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LibraryPath = fuzz::Folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FreeLngFile();
    fuzz::WriteFile(kLngFileName, {data, size});
    svLangId.Set(kLangIdJapanese);
    (void)LoadLngFile();
    for (int n = -1; n <= kMsgCount; ++n) {
        if (auto text = GetLngText(n); text && !ValidUtf8(*text)) std::abort();
        if (!ValidUtf8(MsgText(n))) std::abort();
    }
    FreeLngFile();
    return 0;
}
