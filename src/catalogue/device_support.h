// Whether the connected programmer can run a catalogue device.
#pragma once

#include "core/device_entry.h"

namespace fennick {

// True on the models with the hardware serial-bus engine (8, 9 and 10).
bool HasBusEngine(int model);

// Whether the programmer model now connected (HwModel) can run the entry.
bool IsDevSupported(const DeviceEntry& entry);
// The same judged for another model.
bool IsDevSupportedOn(const DeviceEntry& entry, int model);

}  // namespace fennick
