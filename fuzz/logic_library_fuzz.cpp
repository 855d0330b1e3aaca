// The logic-IC library: indexed from arbitrary text, each entry loaded into
// the IC test's work area, checked, and written back into the text.
#include <cstdint>

#include "buffer/logic_library.h"
#include "fuzz_input.h"

using namespace fennick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string path = fuzz::WriteFile(kLgFileName, in.Rest());
    auto lib = ReadLgLibrary(path);
    if (!lib) std::abort();
    for (std::size_t i = 0; i < lib->entries.size() && i < 64; ++i) {
        const LgEntry& e = lib->entries[i];
        (void)lib->Find(e.name);
        (void)CheckLgName(e.name);
        (void)CheckLgVectors(e.vectors, e.pins);
        LoadLgEntry(e);
        const std::string vectors = WorkAreaVectors();
        if (CheckLgName(e.name).empty() && CheckLgVectors(vectors, IcPins).empty()) {
            // What the library gives back must index again with the same entry.
            LgLibrary again = ParseLgLibrary(LgTextWith(*lib, e.name, IcPins, vectors));
            if (again.Find(e.name) < 0) std::abort();
        }
        (void)LgTextWithout(*lib, static_cast<int>(i));
    }
    ResetIcWorkArea();
    return 0;
}
