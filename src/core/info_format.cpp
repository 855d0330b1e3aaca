#include "core/info_format.h"

namespace fennick {
namespace {

// Characters of the identity data from offset on, stopping at a zero byte or
// the end of the data.
std::string IdText(std::span<const std::uint8_t> id, std::size_t offset, std::size_t count) {
    std::string text;
    for (std::size_t i = offset; i < offset + count && i < id.size() && id[i] != 0; ++i)
        text += static_cast<char>(id[i]);
    return text;
}

}  // namespace

std::string FormatKBytes(std::uint64_t bytes) {
    std::string digits = std::to_string(bytes / 1024);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped + " KBytes";
}

std::string HwRevFromId(std::span<const std::uint8_t> id, bool parallelPort) {
    if (parallelPort) return IdText(id, kIdHwRevLpt, 4);
    std::string rev = IdText(id, kIdHwRevUsb, 4);
    if (rev.find("6.0A") != std::string::npos) return "1.0B";
    return rev;
}

std::string SerialFromId(std::span<const std::uint8_t> id, bool parallelPort) {
    return parallelPort ? IdText(id, kIdSerialLpt, 7) : IdText(id, kIdSerialUsb, 8);
}

}  // namespace fennick
