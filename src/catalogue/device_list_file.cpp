#include "catalogue/device_list_file.h"

#include <algorithm>

#include "catalogue/device_filter.h"
#include "catalogue/device_text.h"
#include "core/log.h"

namespace fennick {
namespace {

const std::string kRule(93, '-');

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Upper(x) < Upper(y); });
}

}  // namespace

std::vector<std::string> DeviceListLines(std::span<const DeviceEntry> list, int model) {
    std::vector<std::string> lines;
    for (const DeviceEntry& e : list) {
        if (e.Kind == kKindEndMark) break;
        if (!IsDevShownOn(e, model)) continue;
        // The file always names the adapter of the single-socket table.
        lines.push_back(fmt::sprintf("%-25s %-27s %-10s ", MfgNameText(e.Mfg), e.Name, PackageText(e.PinStyle)) +
                        (e.AdtNo ? AdapterTextOrNone(e.AdtNo) : ""));
    }
    std::stable_sort(lines.begin(), lines.end(), LessIgnoringCase);
    return lines;
}

std::string DeviceListText(const std::vector<std::string>& lines, const std::string& modelName,
                           const std::string& date) {
    std::string text = "**\n" + fmt::sprintf("** BRACKWATER %s device list (%s)\n", modelName, date) + "**\n";
    text += kRule + "\n";
    text += "Manufacturer              Device Name                 Package    Adapter\n";
    text += kRule + "\n";
    for (const std::string& line : lines) text += line + "\n";
    text += kRule + "\n";
    return text;
}

std::string DeviceListFileName(const std::string& modelName) { return modelName + "_DeviceList.txt"; }

}  // namespace fennick
