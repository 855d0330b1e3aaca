#include "buffer/enc_file.h"

#include <algorithm>
#include <span>

#include "buffer/device_buffer.h"

namespace fennick {
namespace {

std::size_t Bounded(int size) { return static_cast<std::size_t>(std::clamp(size, 0, kEncTableSize)); }

}  // namespace

bool LoadEncFile(const std::string& path, int size, IoError* error) {
    auto bytes = ReadFilePrefix(path, Bounded(size), error);
    if (!bytes) return false;
    std::copy_n(bytes->begin(), std::min(bytes->size(), Bounded(size)), EncTable);
    return true;
}

bool SaveEncFile(const std::string& path, int size, IoError* error) {
    return WriteFileAtomic(path, std::span<const std::uint8_t>(EncTable, Bounded(size)), error);
}

}  // namespace fennick
