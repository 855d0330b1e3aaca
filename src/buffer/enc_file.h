// Encryption-table files (*.enc): the raw table bytes that a device uses, from
// the start of the file. Sizes are held to the 128-byte table.
#pragma once

#include <string>

#include "platform/file_io.h"

namespace fennick {

inline constexpr int kEncTableSize = 128;

// Reads up to size bytes into EncTable; bytes past a short file keep their
// values. False (with the cause) when the file cannot be read.
bool LoadEncFile(const std::string& path, int size, IoError* error = nullptr);
// Writes exactly size bytes of EncTable, replacing the file only once the
// new one is complete.
bool SaveEncFile(const std::string& path, int size, IoError* error = nullptr);

}  // namespace fennick
