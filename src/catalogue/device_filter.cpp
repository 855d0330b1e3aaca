#include "catalogue/device_filter.h"

#include "catalogue/device_support.h"
#include "core/program_state.h"

namespace fennick {

std::uint16_t ModelBit(int model) {
    switch (model) {
        case 4:
        case 8:
        case 9:
        case 10: return 0x01;
        case 5:
        case 7: return 0x02;
        case 6: return 0x04;
        case 0: return 0x08;
        case 1: return 0x20;
        case 3: return 0x40;
        default: return 0;
    }
}

bool IsDevShownOn(const DeviceEntry& entry, int model) {
    if ((entry.Models & ModelBit(model)) == 0) return false;
    if (model >= 4 && model <= 9) return IsDevSupportedOn(entry, model);
    return true;
}

bool IsDevShown(const DeviceEntry& entry) { return IsDevShownOn(entry, HwModel); }

bool MatchesDeviceType(std::int16_t kind, int choice) {
    switch (choice) {
        case kTypeAll: return true;
        case kTypeMemory: return kind == kKindMemory;
        case kTypeMcu: return kind == kKindMcu;
        case kTypeFuseMap: return kind == kKindFuseMap;
        case kTypeProm: return kind == kKindProm;
        case kTypeRam: return kind == kKindRam;
        default: return false;
    }
}

int DeviceTypeChoiceCount(int model) { return (model == 0 || model >= 4) ? 6 : 5; }

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool MatchesSearch(std::string_view formed, std::string_view search) {
    std::size_t cursor = 0;
    for (char c : search) {
        if (cursor >= formed.size()) return false;
        if (c == ' ') continue;
        std::size_t at = formed.find(c, cursor);
        if (at == std::string_view::npos) return false;
        cursor = at + 1;
    }
    return true;
}

}  // namespace fennick
