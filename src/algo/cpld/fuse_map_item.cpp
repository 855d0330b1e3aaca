#include "algo/cpld/fuse_map_item.h"

#include "core/log.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "platform/port_io.h"
#include "platform/stand_in.h"
#include "platform/usb_port.h"

namespace fennick {

bool CpldOnRealProgrammer() { return LptDirect ? ThePortIo().IsReal() : TheUsbPort().IsReal(); }

std::optional<FuseMapItem> LoadFuseMapItem(int item, std::size_t entries, std::uint32_t fuses, const char* what,
                                           const std::function<std::vector<std::uint16_t>()>& synthetic) {
    const auto data = ReadHwItem(item);
    if (!data) {
        LogPrintf("The %s (data file item %d) is missing.", what, item);
        return std::nullopt;
    }
    if (IsStandIn(*data)) {
        if (!MaySendImage(item, *data, what, CpldOnRealProgrammer())) return std::nullopt;
        DbgPrintf("item %d: stand-in %s, synthetic map", item, what);
        return FuseMapItem{synthetic(), true};
    }
    if (data->size() < entries * 2) {
        LogPrintf("The %s (data file item %d) holds %d entries, %d needed.", what, item,
                  static_cast<int>(data->size() / 2), static_cast<int>(entries));
        return std::nullopt;
    }
    FuseMapItem map;
    map.entries.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const auto e = static_cast<std::uint16_t>((*data)[2 * i] | ((*data)[2 * i + 1] << 8));
        if (e != kNoFuse && e >= fuses) {
            LogPrintf("The %s (data file item %d) names fuse %d at entry %d, outside the map.", what, item, e,
                      static_cast<int>(i));
            return std::nullopt;
        }
        map.entries[i] = e;
    }
    return map;
}

}  // namespace fennick
