#include "algo/pld/text_signature.h"

#include "core/log.h"

namespace fennick {
namespace {

int BitAt(std::span<const std::uint8_t> bits, int i) {
    return static_cast<std::size_t>(i) < bits.size() ? bits[static_cast<std::size_t>(i)] & 1 : 0;
}

}  // namespace

std::string SignatureTextReversed(std::span<const std::uint8_t> bits, int chars) {
    std::string text(static_cast<std::size_t>(chars), '\0');
    for (int i = 0; i < chars * 8; ++i) {
        auto& c = text[static_cast<std::size_t>(chars - 1 - i / 8)];
        c = static_cast<char>(static_cast<unsigned char>(c) | (BitAt(bits, i) << (i % 8)));
    }
    return text;
}

std::string SignatureTextForward(std::span<const std::uint8_t> bits, int chars) {
    std::string text(static_cast<std::size_t>(chars), '\0');
    for (int i = 0; i < chars * 8; ++i) {
        auto& c = text[static_cast<std::size_t>(i / 8)];
        c = static_cast<char>(static_cast<unsigned char>(c) | (BitAt(bits, i) << (7 - i % 8)));
    }
    return text;
}

std::optional<int> MatchSignatureText(std::string_view text, std::span<const std::string_view> accepted) {
    for (std::size_t i = 0; i < accepted.size(); ++i)
        if (accepted[i] == text) return static_cast<int>(i);
    return std::nullopt;
}

bool SignatureTextIsAll(std::string_view text, std::uint8_t b) {
    for (char c : text)
        if (static_cast<std::uint8_t>(c) != b) return false;
    return !text.empty();
}

void TraceSignatureText(std::string_view text, std::string_view format) {
    for (char c : text) {
        const auto v = static_cast<unsigned char>(c);
        DbgPrintf(format, static_cast<unsigned>(v), v >= 0x20 && v < 0x7F ? c : '.');
    }
}

}  // namespace fennick
