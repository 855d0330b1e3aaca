#include "sim/chip_image.h"

#include <cctype>

#include "platform/file_io.h"

namespace fennick::sim {

std::string ChipImageFile(const std::string& folder, const std::string& deviceName, int socket) {
    std::string name;
    for (unsigned char c : deviceName) name += std::isalnum(c) || c == '-' ? static_cast<char>(c) : '_';
    if (socket > 0) name += "." + std::to_string(socket);
    return JoinPath(folder, name + ".bin");
}

}  // namespace fennick::sim
