#include "engine/dev_names.h"

#include <cctype>

#include "catalogue/current_device.h"
#include "core/sv_fields.h"

namespace fennick {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Digits of base up to the first other character or maxDigits.
std::uint64_t Digits(std::string_view text, int base, std::size_t maxDigits) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < text.size() && i < maxDigits; ++i) {
        const int d = HexValue(text[i]);
        if (d < 0 || d >= base) break;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    return v;
}

bool KeepKey(char& key, bool (*allowed)(char)) {
    if (key == 8 || allowed(key)) return true;
    key = 0;
    return false;
}

}  // namespace

bool DevNameIs(std::string_view text) { return CurDevName == text; }

std::string DevNameBase(std::string_view name) {
    std::size_t at = name.find("(QPI)");
    if (at == std::string_view::npos) at = name.find("(Quad_IO)");
    return std::string(name.substr(0, at));
}

bool NameIsOneOf(std::string_view name, std::string_view prefix, std::string_view list) {
    const std::string base = DevNameBase(name);
    if (base.size() < prefix.size() || std::string_view(base).substr(0, prefix.size()) != prefix) return false;
    const std::string_view rest = std::string_view(base).substr(prefix.size());
    while (true) {
        const std::size_t slash = list.find('/');
        if (list.substr(0, slash) == rest) return true;
        if (slash == std::string_view::npos) return false;
        list.remove_prefix(slash + 1);
    }
}

bool DevNameIsOneOf(std::string_view prefix, std::string_view list) { return NameIsOneOf(CurDevName, prefix, list); }

int ChrPos(std::string_view text, char c) {
    const std::size_t at = text.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::uint32_t HexStrToInt(std::string_view text) {
    while (!text.empty() && text.front() == '0') text.remove_prefix(1);
    // Every digit counts; a text of more than 8 keeps the low 32 bits.
    return static_cast<std::uint32_t>(Digits(text, 16, std::string_view::npos));
}

std::uint8_t HexToByte(std::string_view text) { return static_cast<std::uint8_t>(Digits(text, 16, 2)); }
std::uint16_t HexToWord(std::string_view text) { return static_cast<std::uint16_t>(Digits(text, 16, 4)); }
std::uint8_t HexNibble(std::string_view text) { return static_cast<std::uint8_t>(Digits(text, 16, 1)); }

std::uint64_t HexStrToU64(std::string_view text, int base) {
    if (base < 2 || base > 16) return 0;
    if (text.size() <= 8) return Digits(text, base, 8);
    // Longer texts: the last 8 characters are the low 32 bits, the rest the high.
    const std::string_view high = text.substr(0, text.size() - 8);
    const std::string_view low = text.substr(text.size() - 8);
    return (Digits(high, base, 8) << 32) | (Digits(low, base, 8) & 0xFFFFFFFFu);
}

std::int64_t IntPow(std::int64_t a, int n) {
    std::int64_t r = 1;
    for (int i = 0; i < n; ++i) r *= a;
    return r;
}

bool IsEngMode() { return ((svWindowFlags.Get() >> 8) & 0xFF) == kEngMarker; }

bool KeyHexOnly(char& key) {
    if (key >= 'a' && key <= 'f') key = static_cast<char>(key - 'a' + 'A');
    return KeepKey(key, [](char k) { return (k >= '0' && k <= '9') || (k >= 'A' && k <= 'F'); });
}

bool KeyDecOnly(char& key) {
    return KeepKey(key, [](char k) { return k >= '0' && k <= '9'; });
}

bool KeyBinOnly(char& key) {
    return KeepKey(key, [](char k) { return k == '0' || k == '1'; });
}

}  // namespace fennick
