#include "engine/pin_map_lookup.h"

#include <string>

#include "catalogue/current_device.h"
#include "core/log.h"

namespace fennick {

int RefusePinMap(std::string_view what) {
    LogPrintf("No pin assignment for %s (package %d, adapter %d, algorithm %d).", std::string(what),
              CurDev.PinStyle, static_cast<int>(CurDev.AdtNo), static_cast<int>(CurDev.Algo));
    return -1;
}

}  // namespace fennick
