// JEDEC fuse files: fuse rows (L fields), the default fuse state (F), the E
// and U fields of some algorithms, test vectors (V) and the fuse checksum (C).
// Fuse n is bit n mod 8 of buffer byte n div 8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "buffer/file_device.h"
#include "buffer/image_io.h"

namespace fennick {

// The test vectors of the last JEDEC load: one character per device pin,
// vectors back to back.
extern std::string VectorBuf;
inline constexpr std::size_t kVectorBufSize = 4800000;

inline constexpr std::uint32_t kJedMaxFuses = 0x80000;
inline constexpr int kJedDefaultRowLen = 32;

// Loads fuse map, extra fields and test vectors; the target is touched only
// when the file holds at least one L field. 1, or -1 after message 306 (cannot
// open), 307 (no L field) or another clear message. fileChecksum is the C
// field (0 when none); blowCount the blown fuses of a fuse-map device.
int LoadJedImage(const std::string& path, const FileDevice& dev, ImageTarget& target, std::uint32_t& fileChecksum,
                 std::uint32_t& blowCount);
// Reads only the V fields into VectorBuf; -1 (no message) when the file cannot
// be opened, else 1.
int LoadJedVectorsFrom(const std::string& path, int pinCount);
// The V fields of a JEDEC text, at most kVectorBufSize characters.
std::string ReadJedVectors(std::string_view text, int pinCount);

// Writes the JEDEC file of the fuse map and the given vectors; 1, or -1 after
// its message.
int SaveJedImage(const std::string& path, const FileDevice& dev, ImageSource& source, std::string_view vectorText);

// The JEDEC fuse checksum: the byte sum of the fuse map of bits fuses, the
// last byte counted with its valid bits only.
std::uint32_t FuseChecksum(ImageSource& source, std::uint32_t bits);
// Fuses 0 .. size - 1 that are 1.
std::uint32_t CountBlownFusesIn(ImageTarget& image, std::uint32_t size);

}  // namespace fennick
