// The electronic signature of the ATF-type logic devices: row 58 holds the
// part's name as a short text (for example "1F16V8C0"), read out bit by bit.
// Most parts give the last character first, least significant bit first
// (reversed order); some older ones give the first character first, most
// significant bit first (forward order). Texts are compared byte for byte,
// without a terminator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fennick {

inline constexpr int kTextSignatureRow = 58;

// chars characters from the bits read (bit i = the i-th bit out). Reversed:
// bit i is bit (i mod 8) of character chars - 1 - i / 8. Forward: bit i is
// bit 7 - (i mod 8) of character i / 8. Bits past the span read as 0.
std::string SignatureTextReversed(std::span<const std::uint8_t> bits, int chars);
std::string SignatureTextForward(std::span<const std::uint8_t> bits, int chars);

// The index of the first accepted text equal to text, none when no text is.
std::optional<int> MatchSignatureText(std::string_view text, std::span<const std::string_view> accepted);

// Every byte of the text has the value b (a row that reads all ones or all zeros).
bool SignatureTextIsAll(std::string_view text, std::uint8_t b);

// One debug line a character: format takes the value and the character.
void TraceSignatureText(std::string_view text, std::string_view format);

}  // namespace fennick
