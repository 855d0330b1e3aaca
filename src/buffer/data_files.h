// The data-file commands on the device buffer: hex, JEDEC and POF readers and
// writers as the load and save commands call them. Each reader reads and
// checks the whole file first and changes the buffer only when it accepts it;
// the optional "Buffer clear before file loading" happens at that point, so a
// failed load leaves the buffer as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "buffer/file_device.h"
#include "buffer/image_io.h"

namespace fennick {

// The device places the areas that a file holds at the chip maker's address.
int LoadHexFile(const std::string& fileName, std::uint32_t fileOffset, std::uint32_t bufStart,
                const FileDevice& dev = {});
// -1 also when the file is not hex: the caller then loads it as binary.
int LoadHexFileAuto(const std::string& fileName, std::uint32_t fileOffset, std::uint32_t bufStart,
                    const FileDevice& dev = {});

// kind 1 Intel hex, 2 Motorola S-records, 3 Tektronix hex.
int SaveBufHex(const std::string& fileName, std::uint32_t start, std::uint32_t end, int kind, const FileDevice& dev);
int SaveBufAscHex(const std::string& fileName, std::uint32_t start, std::uint32_t end);

int LoadJedFile(const std::string& fileName, const FileDevice& dev, std::uint32_t& fileChecksum,
                std::uint32_t& blowCount);
int LoadJedVectors(const std::string& fileName, int pinCount);
std::uint32_t CountBlownFuses(std::uint32_t size);
int SaveJedFile(const std::string& fileName, const FileDevice& dev, std::string_view vectorText);

int Pof2Jed(const std::string& fileName);
int SavePofFile(const std::string& fileName, const FileDevice& dev);

// The GAL translation on the buffer's fuse map (see gal_fuse_map.h).
void GalFuseMapConvert(int direction, const FileDevice& dev);

// The device buffer as the source of the writers and the target of the
// readers. Reads past the last page give the blank value without adding pages.
class BufferImage : public ImageSource, public ImageTarget {
public:
    void Read(std::uint32_t address, std::span<std::uint8_t> out) override;
    bool Apply(const StagedImage& image) override;
    std::uint8_t ReadByte(std::uint32_t address) override;
};

}  // namespace fennick
