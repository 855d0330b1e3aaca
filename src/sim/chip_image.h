// Where a simulated chip's main array is kept between runs: the raw image
// <folder>/<device name>.bin, every character but letters, digits and '-'
// replaced by '_'; the further sockets of a gang use <device name>.<n>.bin.
#pragma once

#include <string>

namespace fennick::sim {

std::string ChipImageFile(const std::string& folder, const std::string& deviceName, int socket);

}  // namespace fennick::sim
