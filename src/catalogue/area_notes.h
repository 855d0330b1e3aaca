// Notes on where a device keeps the contents outside its main array (EEPROM,
// configuration words, option bytes, signatures) in the buffer, or what to
// observe when programming it, in the current language.
#pragma once

#include <optional>
#include <string>

#include "core/device_entry.h"

namespace fennick {

// The note of an entry, judged by the entry itself and the connected
// programmer model. Type 0 is the normal note; types 1 to 5 are the address
// tables of the 24-bit word devices (algorithm 450).
std::optional<std::string> DevAreaNote(const DeviceEntry& entry, int type = 0);
// The same for a given programmer model and language (0 English, 1 Korean,
// 2 Japanese).
std::optional<std::string> DevAreaNoteFor(const DeviceEntry& entry, int type, int model, int lang);

}  // namespace fennick
