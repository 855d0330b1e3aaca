// The printable device list: every device the programmer model offers, one
// line each, sorted, under a heading with the model name and the date.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/device_entry.h"
#include "platform/file_io.h"

namespace fennick {

// The device lines of a model, sorted without regard to case.
std::vector<std::string> DeviceListLines(std::span<const DeviceEntry> list, int model);
// The whole text of the file.
std::string DeviceListText(const std::vector<std::string>& lines, const std::string& modelName,
                           const std::string& date);
// The file name for a model: "<model>_DeviceList.txt".
std::string DeviceListFileName(const std::string& modelName);

}  // namespace fennick
