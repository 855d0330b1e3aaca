// Sector and block selection texts: "ALL", "n", "a-b" and comma-separated
// lists of them, turned into one flag per entry and back into the shortest
// text. The option panels and the flash families share the one parser `selin`.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fennick {

class CSelInput {
public:
    static constexpr int kMaxEntries = 10000;
    static constexpr std::size_t kMaxText = 99;

    // 1 when the text selects entries below count (the flags are then set);
    // -1 otherwise, with a "**Error" line in the debug trace. A text longer
    // than 99 characters is refused as a whole.
    int Parse(std::string_view text, int count);
    // The selected entries below count as text: "n" for a single entry, "a-b"
    // for a run, ascending, comma-separated.
    std::string ToText(int count) const;

    int SetRange(std::string_view item, int count);
    int SetSpecial(std::string_view item);
    static int CheckChars(std::string_view text, std::string_view allowed);
    static void DelChar(std::string& text, char c);

    bool Selected(int i) const { return i >= 0 && i < kMaxEntries && flags_[static_cast<std::size_t>(i)] != 0; }
    void Select(int i, bool on) {
        if (i >= 0 && i < kMaxEntries) flags_[static_cast<std::size_t>(i)] = on ? 1 : 0;
    }
    bool Flag0A() const { return flag0A_ != 0; }
    bool Flag0B() const { return flag0B_ != 0; }

private:
    std::array<std::uint8_t, kMaxEntries> flags_{};
    std::uint8_t flag0A_ = 0;
    std::uint8_t flag0B_ = 0;
};

extern CSelInput selin;

// The decimal value of the text as strtol reads it; 0 when there is none.
long StrToNum(std::string_view text);

}  // namespace fennick
