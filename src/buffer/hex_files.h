// Loading and saving hex data files between a file and an image (the device
// buffer, or a flat image in tests and tools). The buffer-facing commands in
// data_files.h are these with the device buffer as the image.
#pragma once

#include <cstdint>
#include <string>

#include "buffer/file_device.h"
#include "buffer/image_io.h"

namespace fennick {

// One past the highest address that a hex record stored (never lowered).
extern std::uint64_t HexHighestAddr;

// Reads every record of the file; the target is touched only when the load
// is accepted. Without detection: 1, or -1 when the file cannot be opened or
// read or holds no data (each with its message). With detection: 1, or -1
// also when the file does not look like hex (quietly, so that the caller can
// load it as binary); on 1 the format found is logged. A load that keeps the
// file's addresses also copies the device's areas that the file holds at the
// chip maker's address into their places (see algo_file_traits.h).
int LoadHexImage(const std::string& path, std::uint32_t fileOffset, std::uint32_t bufStart, bool detect,
                 ImageTarget& target, const FileDevice& dev = {});

// kind 1 Intel hex, 2 Motorola S3 records, 3 Tektronix hex. 1 when the whole
// file was written, else -1 after its message.
int SaveHexImage(const std::string& path, ImageSource& source, std::uint32_t start, std::uint32_t end, int kind,
                 const FileDevice& dev);
int SaveAscHexImage(const std::string& path, ImageSource& source, std::uint32_t start, std::uint32_t end);

}  // namespace fennick
