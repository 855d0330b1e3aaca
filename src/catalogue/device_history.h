// The device-selection history: the 19 devices selected most recently, kept
// in the settings record (slot 0 the oldest) with their names beside them.
#pragma once

#include <string_view>

#include "core/device_entry.h"
#include "core/sv_record.h"

namespace fennick {

// Slots in use. A stored count above the slot count reads as an empty history.
int HistoryCount(const SvImage& img = SvRecord);
// The entry of slot k with its name (cut to the slot's 49 characters).
DeviceEntry HistoryEntry(int slot, const SvImage& img = SvRecord);
// Appends a selection as the newest slot; the oldest is dropped when all 19
// are in use. A device already in the history is stored again.
void AddDevHistory(const DeviceEntry& entry, std::string_view name, SvImage& img = SvRecord);
// Moves slot s to the newest place; the slots after it move down by one.
void MoveHistoryToNewest(int slot, SvImage& img = SvRecord);

}  // namespace fennick
