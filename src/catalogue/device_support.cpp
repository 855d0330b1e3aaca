#include "catalogue/device_support.h"

#include <algorithm>
#include <array>

#include "core/program_state.h"

namespace fennick {
namespace {

// Algorithms that the bus-engine models cannot run.
constexpr std::array<std::uint16_t, 19> kNotOnBusEngine = {13,  270, 271, 272, 273, 274, 275, 281, 282, 285,
                                                           286, 287, 288, 289, 290, 300, 310, 313, 506};

}  // namespace

bool HasBusEngine(int model) { return model == 8 || model == 9 || model == 10; }

bool IsDevSupportedOn(const DeviceEntry& entry, int model) {
    if (HasBusEngine(model))
        return std::find(kNotOnBusEngine.begin(), kNotOnBusEngine.end(), entry.Algo) == kNotOnBusEngine.end();
    return entry.NeedsBusEngine != 1;
}

bool IsDevSupported(const DeviceEntry& entry) { return IsDevSupportedOn(entry, HwModel); }

}  // namespace fennick
