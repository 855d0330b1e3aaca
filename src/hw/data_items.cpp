#include "hw/data_items.h"

#include "core/log.h"
#include "platform/stand_in.h"

namespace fennick {
namespace {
DataItemReader reader;
}

void SetDataItemReader(DataItemReader r) { reader = std::move(r); }

std::optional<std::vector<std::uint8_t>> ReadHwItem(int item) {
    if (!reader) return std::nullopt;
    auto data = reader(item);
    if (data && data->size() <= 4) return std::nullopt;
    return data;
}

bool MaySendImage(int item, const std::vector<std::uint8_t>& image, const char* what, bool toRealHardware) {
    if (!toRealHardware || !IsStandIn(image)) return true;
    LogPrintfRed(
        "Item %d (%s) of the data file is a stand-in, not the real image; it is not sent to the "
        "programmer.",
        item, what);
    return false;
}

}  // namespace fennick
