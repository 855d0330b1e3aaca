#include "core/info_format.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <array>

namespace fennick {
namespace {

constexpr std::array<const char*, 19> kPollModeNames = {
    "Specialized", "Flash",     "Quick",         "Snap",      "Fast",  "Slow",        "Single",
    "Polling",     "Seeq",      "PRESTO F",      "PRESTO II", "SMART", "Intelligent", "PRESTO III",
    "Rapid",       "QUICKRITE", "Multiple Word", "Toggle",    "ICSP"};

// Characters of the identity data from offset on, stopping at a zero byte or
// the end of the data.
std::string IdText(std::span<const std::uint8_t> id, std::size_t offset, std::size_t count) {
    std::string text;
    for (std::size_t i = offset; i < offset + count && i < id.size() && id[i] != 0; ++i)
        text += static_cast<char>(id[i]);
    return text;
}

}  // namespace

std::string FormatVolt(std::int32_t value) {
    if (value == 0) return "None";
    const char* sign = value < 0 ? "-" : "";
    std::uint32_t v = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return fmt::sprintf("%s%u.%02uV", sign, v / 100, v % 100);
}

std::string FormatPulse(std::int32_t us) {
    if (us == 0) return "None";
    auto v = static_cast<std::uint32_t>(us);
    if (v < 1000) return fmt::sprintf("%uus", v);
    return fmt::sprintf("%ums", v / 1000);
}

std::string FormatKBytes(std::uint64_t bytes) {
    std::string digits = std::to_string(bytes / 1024);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped + " KBytes";
}

const char* PollModeName(int mode) {
    if (mode < 0 || mode >= static_cast<int>(kPollModeNames.size())) return "";
    return kPollModeNames[static_cast<std::size_t>(mode)];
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
