#include "engine/sel_input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "catalogue/current_device.h"
#include "core/log.h"

namespace fennick {

CSelInput selin;

namespace {

// The DataFlash family names its two small boot sectors 0A and 0B.
constexpr std::uint32_t kAlgoDataFlash = 43;

}  // namespace

long StrToNum(std::string_view text) {
    std::string copy(text);
    return std::strtol(copy.c_str(), nullptr, 10);
}

int CSelInput::CheckChars(std::string_view text, std::string_view allowed) {
    for (char c : text)
        if (allowed.find(c) == std::string_view::npos) return -1;
    return 1;
}

void CSelInput::DelChar(std::string& text, char c) { std::erase(text, c); }

int CSelInput::SetSpecial(std::string_view item) {
    if (CurDev.Algo != kAlgoDataFlash) return -1;
    if (item == "0A") {
        flag0A_ = 1;
        return 1;
    }
    if (item == "0B") {
        flag0B_ = 1;
        return 1;
    }
    return -1;
}

int CSelInput::SetRange(std::string_view item, int count) {
    std::string text(item);
    if (!text.empty() && text[0] == '-') {
        DbgPrintf("**Error (%s)", text);
        return -1;
    }
    // Compared before they are narrowed: "65536" is no sector 0.
    long a = 0;
    long b = 0;
    auto dash = text.find('-');
    if (dash != std::string::npos) {
        a = StrToNum(std::string_view(text).substr(0, dash));
        b = StrToNum(std::string_view(text).substr(dash + 1));
        if (b < a) {
            DbgPrintf("**Error a > b (%s)", text.substr(0, dash));
            return -1;
        }
    } else {
        a = StrToNum(text);
    }
    const long limit = std::clamp(count, 0, kMaxEntries);
    if (a < 0 || b < 0 || a >= limit || b >= limit) {
        DbgPrintf("**Error a or b >= size (%s)", text);
        return -1;
    }
    if (b != 0)
        std::fill(flags_.begin() + a, flags_.begin() + b + 1, std::uint8_t{1});
    else
        flags_[static_cast<std::size_t>(a)] = 1;
    return 1;
}

int CSelInput::Parse(std::string_view text, int count) {
    flag0A_ = flag0B_ = 0;
    count = std::clamp(count, 0, kMaxEntries);
    std::fill(flags_.begin(), flags_.begin() + count, std::uint8_t{0});
    if (text.size() > kMaxText) {
        DbgPrintf("**Error %s", std::string(text.substr(0, kMaxText)));
        return -1;
    }
    std::string work(text);
    for (char& c : work) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    DelChar(work, ' ');
    if (work == "ALL") {
        std::fill(flags_.begin(), flags_.begin() + count, std::uint8_t{1});
        return 1;
    }
    std::size_t pos = 0;
    while (pos <= work.size()) {
        auto comma = work.find(',', pos);
        if (comma == std::string::npos) comma = work.size();
        std::string_view item = std::string_view(work).substr(pos, comma - pos);
        pos = comma + 1;
        if (item.empty()) continue;
        if (SetSpecial(item) == 1) continue;
        if (CheckChars(item, "0123456789-") < 0) {
            DbgPrintf("**Error %s", std::string(item));
            return -1;
        }
        if (SetRange(item, count) < 0) return -1;
    }
    return 1;
}

std::string CSelInput::ToText(int count) {
    count = std::clamp(count, 0, kMaxEntries);
    std::string text;
    if (CurDev.Algo == kAlgoDataFlash && flags_[0] == 0) {
        // Both halves of sector 0 selected are sector 0 itself.
        if (flag0A_ && flag0B_) flags_[0] = 1;
        if (flag0A_ && !flag0B_) text = "0A,";
        if (flag0B_ && !flag0A_) text = "0B,";
    }
    auto at = [&](int i) {
        if (i == 0) return count > 0 && flags_[0] != 0;
        return i > 0 && i < count && flags_[static_cast<std::size_t>(i)] != 0;
    };
    for (int i = 0; i < count; ++i) {
        if (!at(i)) continue;
        bool prev = at(i - 1);
        bool next = at(i + 1);  // the entry after the last counts as clear
        if (!prev && !next)
            text += std::to_string(i) + ",";
        else if (!prev)
            text += std::to_string(i) + "-";
        else if (!next)
            text += std::to_string(i) + ",";
    }
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace fennick
