#include "catalogue/device_filter.h"

#include "core/program_state.h"

namespace fennick {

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
