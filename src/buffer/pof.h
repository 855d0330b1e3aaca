// POF files: a binary, packet-structured fuse image. Head "POF\0", byte
// order, version, packet count; then packets of u16 tag, u32 length and data,
// all little-endian.
#pragma once

#include <cstdint>
#include <string>

#include "buffer/file_device.h"
#include "buffer/image_io.h"

namespace fennick {

// Reads the packets into the image: texts (tags 1, 2, 3) are logged, blocks
// (7) and fuse data (17) are stored, the CRC packet (8) ends the file. The
// target is touched only when the whole file was read. 1, or -1 after message
// 306, "Invalid HEADER!" or another clear message.
int LoadPofImage(const std::string& path, ImageTarget& target);

// Writes the device name, the fuse data and a CRC packet; 1, or -1 after its
// message.
int SavePofImage(const std::string& path, const FileDevice& dev, ImageSource& source);

}  // namespace fennick
