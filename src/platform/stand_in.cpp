#include "platform/stand_in.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace fennick {

std::optional<StandInInfo> ReadStandInMark(std::span<const std::uint8_t> image) {
    constexpr std::size_t kMarkLen = sizeof(kStandInMark) - 1;
    if (image.size() < kMarkLen || std::memcmp(image.data(), kStandInMark, kMarkLen) != 0) return std::nullopt;
    std::size_t end = kMarkLen;
    const std::size_t limit = std::min<std::size_t>(image.size(), 256);
    while (end < limit && image[end] != '\n' && image[end] != 0) ++end;
    std::string_view line(reinterpret_cast<const char*>(image.data()) + kMarkLen, end - kMarkLen);
    StandInInfo info;
    if (line.starts_with("item=")) {
        const char* first = line.data() + 5;
        const char* last = line.data() + line.size();
        auto [ptr, ec] = std::from_chars(first, last, info.item);
        if (ec != std::errc()) info.item = -1;
        if (ptr < last && *ptr == ';') ++ptr;
        info.description.assign(ptr, last);
    } else {
        info.description.assign(line);
    }
    return info;
}

bool IsStandIn(std::span<const std::uint8_t> image) { return ReadStandInMark(image).has_value(); }

std::vector<std::uint8_t> MakeStandIn(int item, const std::string& description, std::size_t size) {
    std::string head = std::string(kStandInMark) + "item=" + std::to_string(item) + ";" + description + "\n";
    std::vector<std::uint8_t> image(std::max(size, head.size()), 0xFF);
    std::copy(head.begin(), head.end(), image.begin());
    return image;
}

}  // namespace fennick
