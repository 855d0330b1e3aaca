// The raw .enc file of an encryption table: the table's bytes as they stand,
// as many as the current device uses.
#pragma once

#include <string>

namespace fennick {

// The number of table bytes the device uses, at most the table's 128.
int EncBytesUsed();
// Reads at most EncBytesUsed() bytes of the file into EncTable; false when
// the file cannot be read (the table is unchanged).
bool LoadEncFile(const std::string& path, std::string& error);
// Writes EncBytesUsed() bytes; false with the reason when that failed.
bool SaveEncFile(const std::string& path, std::string& error);

}  // namespace fennick
