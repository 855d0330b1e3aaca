#include "hw/maker_values.h"

#include <charconv>
#include <sstream>

#include "platform/file_io.h"

namespace fennick {
namespace {

MakerValues maker;

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool ParseHex(const std::string& text, unsigned limit, unsigned* out) {
    std::string t = text;
    if (t.starts_with("0x") || t.starts_with("0X")) t = t.substr(2);
    unsigned v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
    if (ec != std::errc() || p != t.data() + t.size() || t.empty() || v > limit) return false;
    *out = v;
    return true;
}

}  // namespace

MakerValues& Maker() { return maker; }
void ResetMakerValues() { maker = MakerValues{}; }

std::string LoadMakerValues(const std::string& folder) {
    const std::string path = JoinPath(folder, "maker.conf");
    if (!FileExists(path)) return {};
    auto data = ReadWholeFile(path, 64 * 1024);
    if (!data) return path + ": cannot be read";
    std::istringstream in(std::string(data->begin(), data->end()));
    std::string line, problems;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const auto eq = line.find('=');
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
        unsigned v = 0;
        bool ok = false;
        if (key == "usb_vendor" && ParseHex(value, 0xFFFF, &v)) {
            maker.usbVendor = static_cast<std::uint16_t>(v);
            ok = true;
        } else if (key == "eeprom_unlock" && ParseHex(value, 0xFF, &v) && v != 0) {
            maker.eepromUnlock = static_cast<std::uint8_t>(v);
            ok = true;
        } else if (key == "engineering_code" && value.size() == 7 &&
                   value.find_first_not_of("0123456789") == std::string::npos) {
            maker.engineeringCode = value;
            ok = true;
        } else if (key == "maker_tag" && value.size() == 4) {
            maker.makerTag = value;
            ok = true;
        }
        if (!ok) problems += path + ":" + std::to_string(lineNo) + ": not understood: " + line + "\n";
    }
    return problems;
}

}  // namespace fennick
