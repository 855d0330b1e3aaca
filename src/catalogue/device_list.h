// The device catalogue: every device the program can select, filled once at
// start-up from the device-list text of the data file and then by the rows of
// every chip family. An entry's index never changes while the program runs.
#pragma once

#include <vector>

#include "core/device_entry.h"

namespace fennick {

inline constexpr int kDeviceListCapacity = 25000;

// Entries in the order they were added.
extern std::vector<DeviceEntry> DeviceList;

}  // namespace fennick
