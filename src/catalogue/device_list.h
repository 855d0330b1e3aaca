// The device catalogue: every device the program can select, filled once at
// start-up from the device-list text of the data file and then by the rows of
// every chip family. An entry's index never changes while the program runs.
#pragma once

#include <vector>

#include "core/device_entry.h"

namespace fennick {

// Entries the catalogue's windows are built to list at once; the list itself
// takes every entry the text and the families give.
inline constexpr int kDeviceListCapacity = 25000;

// Entries in the order they were added. Nothing is added or removed after
// start-up.
extern std::vector<DeviceEntry> DeviceList;

// The entry at index i, or null outside the list.
const DeviceEntry* DeviceAt(int i);

// Rows whose values could not all be checked against the part's data sheet
// carry a note beginning with this mark; such a device runs on the simulated
// programmer only.
inline constexpr const char* kUnconfirmedMark = "unconfirmed";
bool IsUnconfirmedDevice(const DeviceEntry& e);

// Empties the catalogue and its builder (tests).
void ResetDeviceList();

}  // namespace fennick
