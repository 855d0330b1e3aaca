#include "options/forms/option_widgets.h"

#include <algorithm>

namespace fennick {

std::string BitChoiceLabel(std::uint32_t value, int bits, const std::string& text) {
    std::string b;
    for (int i = bits - 1; i >= 0; --i) b += ((value >> i) & 1u) ? '1' : '0';
    return "[" + b + "] " + text;
}

std::vector<std::string> ProtectRangeLabels(int bits, int allLevel, const ProtectLabelStyle& style) {
    std::vector<std::string> out;
    int levels = 1 << std::clamp(bits, 0, 8);
    for (int level = 0; level < levels; ++level) {
        std::string text;
        if (level == 0) {
            text = style.none;
        } else if (level >= allLevel) {
            text = style.all;
        } else {
            std::string fraction = "1/" + std::to_string(1u << (allLevel - level));
            text = style.sideFirst ? std::string(style.side) + " " + fraction : fraction + " " + style.side;
        }
        out.push_back(style.withBits ? BitChoiceLabel(static_cast<std::uint32_t>(level), bits, text) : text);
    }
    return out;
}

}  // namespace fennick
