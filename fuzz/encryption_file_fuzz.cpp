// The raw encryption-table file. The first four bytes of the input are the
// device's table size (any value, negative and past the table too), the rest
// is the file. The table then holds the file's first bytes up to that size and
// nothing past them changes; saved, it gives exactly those bytes, and they
// load back to the same table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "fuzz_input.h"
#include "platform/file_io.h"
#include "ui/editors/encryption_file.h"

using namespace fennick;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    pg.EncSize = static_cast<std::int32_t>(in.Word());
    const auto file = in.Rest();
    for (std::size_t i = 0; i < sizeof EncTable; ++i) EncTable[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::array<std::uint8_t, sizeof EncTable> before;
    std::memcpy(before.data(), EncTable, sizeof EncTable);

    const int used = EncBytesUsed();
    if (used < 0 || used > static_cast<int>(sizeof EncTable)) Fail("a table size past the table");
    const std::string path = fuzz::WriteFile("table.enc", file);
    std::string error;
    if (!LoadEncFile(path, error)) Fail("a readable file was refused");
    const std::size_t taken = std::min(file.size(), static_cast<std::size_t>(used));
    if (!std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(taken), EncTable))
        Fail("the table does not hold the file's bytes");
    if (!std::equal(EncTable + taken, EncTable + sizeof EncTable, before.begin() + static_cast<std::ptrdiff_t>(taken)))
        Fail("bytes past the file's changed");

    const std::string again = fuzz::Folder() + "/again.enc";
    if (!SaveEncFile(again, error)) Fail("the table could not be saved");
    const auto saved = ReadWholeFile(again, sizeof EncTable + 1);
    if (!saved || saved->size() != static_cast<std::size_t>(used) || !std::equal(saved->begin(), saved->end(), EncTable))
        Fail("the saved file is not the table's used bytes");
    std::memset(EncTable, 0, sizeof EncTable);
    if (!LoadEncFile(again, error) || !std::equal(saved->begin(), saved->end(), EncTable))
        Fail("a saved table does not load back");

    // A folder is no table file: refused with a reason, the table as it was.
    std::memcpy(before.data(), EncTable, sizeof EncTable);
    error.clear();
    if (LoadEncFile(fuzz::Folder(), error) && used > 0) Fail("a folder loaded as a table");
    if (used > 0 && error.empty()) Fail("a refusal without a reason");
    if (std::memcmp(before.data(), EncTable, sizeof EncTable) != 0) Fail("a refused file changed the table");
    return 0;
}
