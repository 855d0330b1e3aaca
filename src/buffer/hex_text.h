// Hexadecimal digits as the text data files write them: decoding with
// validation, and upper-case encoding into a line block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fennick {

namespace hex_detail {
constexpr std::array<std::int8_t, 256> MakeDigitTable() {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<std::int8_t>(c - 'a' + 10);
    return t;
}
inline constexpr std::array<std::int8_t, 256> kDigit = MakeDigitTable();
inline constexpr char kUpper[] = "0123456789ABCDEF";
}  // namespace hex_detail

// Value of one hex digit, or -1.
inline int HexDigit(char c) { return hex_detail::kDigit[static_cast<unsigned char>(c)]; }
inline bool IsHexDigit(char c) { return HexDigit(c) >= 0; }

// Reads n digits (n <= 8) as one number; false when one is not a hex digit.
inline bool ParseHexNumber(const char* p, int n, std::uint32_t& value) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        int d = HexDigit(p[i]);
        if (d < 0) return false;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    value = v;
    return true;
}

// Decodes count digit pairs into bytes, adding each byte to sum; false when a
// digit is not a hex digit.
inline bool DecodeHexPairs(const char* p, std::size_t count, std::uint8_t* out, unsigned& sum) {
    int bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int hi = HexDigit(p[2 * i]);
        int lo = HexDigit(p[2 * i + 1]);
        bad |= hi | lo;  // negative when either is not a digit
        auto b = static_cast<std::uint8_t>((hi << 4) | (lo & 15));
        out[i] = b;
        sum += b;
    }
    return bad >= 0;
}

inline char* PutHex2(char* p, unsigned v) {
    p[0] = hex_detail::kUpper[(v >> 4) & 15];
    p[1] = hex_detail::kUpper[v & 15];
    return p + 2;
}
inline char* PutHex4(char* p, unsigned v) { return PutHex2(PutHex2(p, v >> 8), v); }
inline char* PutHex6(char* p, std::uint32_t v) { return PutHex4(PutHex2(p, v >> 16), v); }
inline char* PutHex8(char* p, std::uint32_t v) { return PutHex4(PutHex4(p, v >> 16), v); }
inline char* PutText(char* p, std::string_view s) {
    for (char c : s) *p++ = c;
    return p;
}

}  // namespace fennick
