// Sector and block selection texts as the option panels and the flash
// families take them: parsed for a count of entries, and the selection given
// back as text must select the same entries.
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "engine/sel_input.h"
#include "fuzz_input.h"

using namespace fennick;

namespace {

// What a text selects, read the plain way: every "a" or "a-b" of the list
// with both ends below count, or nothing at all (false) when one is not.
bool Expected(std::string_view text, int count, std::vector<bool>& want) {
    std::string work;
    for (char c : text)
        if (c != ' ') work += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    want.assign(static_cast<std::size_t>(std::max(count, 0)), false);
    if (work == "ALL") {
        want.assign(want.size(), true);
        return true;
    }
    std::size_t pos = 0;
    while (pos <= work.size()) {
        std::size_t comma = std::min(work.find(',', pos), work.size());
        const std::string item = work.substr(pos, comma - pos);
        pos = comma + 1;
        if (item.empty() || item == "0A" || item == "0B") continue;
        const std::size_t dash = item.find('-');
        const long a = std::strtol(item.substr(0, dash).c_str(), nullptr, 10);
        const long b = dash == std::string::npos ? a : std::strtol(item.substr(dash + 1).c_str(), nullptr, 10);
        if (a < 0 || b < a || b >= count) return false;
        for (long i = a; i <= b; ++i) want[static_cast<std::size_t>(i)] = true;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    // The DataFlash family names two half sectors "0A" and "0B".
    CurDev.Algo = (in.Byte() & 1) ? 43 : 0;
    const std::uint32_t raw = in.Word();
    // Counts near the table's end and past it matter most.
    const int count = static_cast<int>(raw % (CSelInput::kMaxEntries + 3)) - 1;
    const std::string_view text = in.RestText();
    (void)StrToNum(text);

    static CSelInput sel, again;
    sel = CSelInput{};
    again = CSelInput{};
    if (sel.Parse(text, count) != 1) return 0;
    // Only digits, '-', ',' and blanks pass the parser.
    std::vector<bool> want;
    if (!Expected(text, count, want)) {
        std::fprintf(stderr, "accepted a selection outside 0..%d\n", count - 1);
        std::abort();
    }
    for (int i = 0; i < count; ++i)
        if (want[static_cast<std::size_t>(i)] && !sel.Selected(i)) std::abort();
    const std::string back = sel.ToText(count);
    // A long selection may not fit the text field; it then stays as it is.
    if (back.size() > CSelInput::kMaxText) return 0;
    if (again.Parse(back, count) != 1) std::abort();
    for (int i = 0; i < count; ++i)
        if (sel.Selected(i) != again.Selected(i)) std::abort();
    return 0;
}
