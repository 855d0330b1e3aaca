#include "catalogue/at45_sectors.h"

#include <algorithm>
#include <cctype>

#include "catalogue/current_device.h"
#include "core/sv_fields.h"

namespace fennick {

At45Flags At45ProtectFlags{};
At45Flags At45LockdownFlags{};

namespace {

constexpr int kAlgo = 43;
bool Halves() { return CurDev.Algo == kAlgo; }

void Mark(At45Flags& flags, int sector) { flags[static_cast<std::size_t>(sector)] = sector == 0 && Halves() ? 3 : 1; }

}  // namespace

int At45SectorCount(std::uint32_t size) {
    if (size == 0x84000) return 8;
    if (size == 0x108000) return 16;
    return 0;
}

bool OptAT45DBBadNumber(const std::string& t) {
    return t.empty() || t.size() >= 4 || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
}

int OptAT45DBParseItem(const std::string& item, At45Flags& flags, int count) {
    if (Halves() && item == "0A") {
        flags[0] |= 1;
        return 0;
    }
    if (Halves() && item == "0B") {
        flags[0] |= 2;
        return 0;
    }
    if (item == "ALL") {
        for (int s = 0; s < count; ++s) Mark(flags, s);
        return 0;
    }
    const auto dash = item.find('-');
    if (dash != std::string::npos) {
        const std::string a = item.substr(0, dash), b = item.substr(dash + 1);
        if (OptAT45DBBadNumber(a) || OptAT45DBBadNumber(b)) return kAt45BadList;
        const int from = std::stoi(a), to = std::stoi(b);
        if (to >= count) return kAt45OutOfRange;
        for (int s = from; s <= to; ++s) Mark(flags, s);
        return 0;
    }
    if (OptAT45DBBadNumber(item)) return kAt45BadList;
    const int n = std::stoi(item);
    if (n >= count) return kAt45OutOfRange;
    Mark(flags, n);
    return 0;
}

int OptAT45DBParseList(const std::string& text, At45Flags& flags, int count) {
    count = std::clamp(count, 0, static_cast<int>(flags.size()) - 1);
    std::fill_n(flags.begin(), count + 1, std::uint8_t{0});
    if (text.size() > kAt45TextMax) return kAt45BadList;
    std::string t = text;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::size_t pos = 0;
    while (pos <= t.size()) {
        const std::size_t comma = std::min(t.find(',', pos), t.size());
        const std::string item = t.substr(pos, comma - pos);
        pos = comma + 1;
        if (item.size() >= 10) return kAt45BadList;
        if (item.empty()) continue;
        if (const int r = OptAT45DBParseItem(item, flags, count); r != 0) return r;
    }
    return 0;
}

std::string OptAT45DBFormatList(const At45Flags& flags, int count) {
    count = std::clamp(count, 0, static_cast<int>(flags.size()) - 1);
    std::string out;
    int first = 0;
    if (Halves()) {
        if (flags[0] & 1) out += "0a,";
        if (flags[0] & 2) out += "0b,";
        first = 1;
    }
    bool run = false;
    for (int i = first; i < count; ++i) {
        if (flags[static_cast<std::size_t>(i)] != 1) continue;
        // The entry after the last sector counts as clear.
        const bool next = i + 1 < count && flags[static_cast<std::size_t>(i + 1)] == 1;
        if (!next) {
            out += std::to_string(i) + ",";
            run = false;
        } else if (!run) {
            out += std::to_string(i) + "-";
            run = true;
        }
    }
    if (!out.empty()) out.pop_back();
    return out;
}

void RebuildAt45Flags() {
    const int count = At45SectorCount(CurDev.Size);
    OptAT45DBParseList(svAt45ProtectText.Get(), At45ProtectFlags, count);
    OptAT45DBParseList(svAt45LockdownText.Get(), At45LockdownFlags, count);
}

}  // namespace fennick
