// The Japanese message file: read whole on first use, then every message
// number looked up through it.
#include <cstdint>

#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "fuzz_input.h"

using namespace fennick;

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
        (void)GetLngText(n);
        (void)MsgText(n);
    }
    FreeLngFile();
    return 0;
}
