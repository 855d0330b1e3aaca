#include "ui/editors/encryption_file.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "platform/file_io.h"

namespace fennick {

int EncBytesUsed() { return std::clamp(pg.EncSize, 0, static_cast<int>(sizeof(EncTable))); }

bool LoadEncFile(const std::string& path, std::string& error) {
    IoError err;
    auto data = ReadFilePrefix(path, static_cast<std::uint64_t>(EncBytesUsed()), &err);
    if (!data) {
        error = err.text;
        return false;
    }
    std::copy(data->begin(), data->end(), EncTable);
    return true;
}

bool SaveEncFile(const std::string& path, std::string& error) {
    IoError err;
    if (WriteFileAtomic(path, std::span<const std::uint8_t>(EncTable, static_cast<std::size_t>(EncBytesUsed())), &err))
        return true;
    error = err.text;
    return false;
}

}  // namespace fennick
