// Which catalogue entries the selection windows offer: the programmer-model
// filter, the device-type choice and the search text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/current_device.h"
#include "core/device_entry.h"

namespace fennick {

// Device-type choices of the selection window, in combo order.
enum DeviceTypeChoice { kTypeAll, kTypeMemory, kTypeMcu, kTypeFuseMap, kTypeProm, kTypeRam };
bool MatchesDeviceType(std::int16_t kind, int choice);
// Number of choices the combo offers on a model ("RAM" only on model 0 and USB).
int DeviceTypeChoiceCount(int model);

// ASCII upper case, as the search compares.
std::string UpperAscii(std::string_view text);

// The search: the characters of `search` must occur in `formed` in order; a
// blank matches at once without moving on. Both are upper case already.
bool MatchesSearch(std::string_view formed, std::string_view search);

}  // namespace fennick
