// Part-number descriptions: how the segments of a device's part number are
// read (family, package, temperature range, ...). A table is a list of texts
// made of groups: a text "@<code>" opens a group, the next text is its title
// and the texts up to the next group are its explanation lines.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_entry.h"

namespace fennick {

using PartNumberTable = std::span<const char* const>;

// The chip families' own tables, by algorithm and device name.
using DeviceModelInfoFn = std::function<PartNumberTable(int algo, std::string_view name)>;
void SetDeviceModelInfo(DeviceModelInfoFn fn);
PartNumberTable GetDeviceModelInfo(int algo, std::string_view name);

// The table for an entry: the catalogue's own ones first, else the family's.
PartNumberTable PartNumberTableFor(const DeviceEntry& entry);

// One group of a table, at most 30 groups of 30 lines.
struct PartNumberGroup {
    std::string code, title;
    std::vector<std::string> lines;
};
std::vector<PartNumberGroup> ParsePartNumberTable(PartNumberTable table);

}  // namespace fennick
