// Label makers that several option dialogs share: the choice labels of
// block-protect fields ("[01] 1/4 Upper", "Upper 1/512", "ALL").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fennick {

// "[001] text": the field value in binary digits, then its meaning.
std::string BitChoiceLabel(std::uint32_t value, int bits, const std::string& text);

// The meanings of a block-protect field: level 0 protects nothing, level
// allLevel and above everything, a level in between 1/2^(allLevel - level)
// of the array at the side named.
struct ProtectLabelStyle {
    const char* side = "Upper";
    bool sideFirst = true;  // "Upper 1/4", otherwise "1/4 Upper"
    const char* none = "None";
    const char* all = "ALL";
    bool withBits = false;  // "[01] ..." prefixes of the field's bits
};
std::vector<std::string> ProtectRangeLabels(int bits, int allLevel, const ProtectLabelStyle& style);

}  // namespace fennick
