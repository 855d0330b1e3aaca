// Where the data-file writers take their bytes from and where the readers put
// what they accepted: the device buffer in the program, a flat image in
// memory for tests and tools.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "buffer/staged_image.h"

namespace fennick {

class ImageSource {
public:
    virtual ~ImageSource() = default;
    // Fills out with the bytes from address on; a piece is at most 64 KB.
    virtual void Read(std::uint32_t address, std::span<std::uint8_t> out) = 0;
};

class ImageTarget {
public:
    virtual ~ImageTarget() = default;
    // Takes a staged image that a reader has accepted in full; false when the
    // image could not be stored (the cause is logged).
    virtual bool Apply(const StagedImage& image) = 0;
    virtual std::uint8_t ReadByte(std::uint32_t address) = 0;
};

// A flat image: byte a at bytes[a]; bytes past its end read as the fill.
class FlatImage : public ImageSource, public ImageTarget {
public:
    explicit FlatImage(std::size_t size = 0, std::uint8_t fill = 0xFF) : bytes(size, fill), fill(fill) {}
    void Read(std::uint32_t address, std::span<std::uint8_t> out) override {
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::uint64_t a = std::uint64_t{address} + i;
            out[i] = a < bytes.size() ? bytes[static_cast<std::size_t>(a)] : fill;
        }
    }
    bool Apply(const StagedImage& image) override {
        ++applied;
        image.ApplyTo(bytes);
        return true;
    }
    std::uint8_t ReadByte(std::uint32_t address) override { return address < bytes.size() ? bytes[address] : fill; }

    std::vector<std::uint8_t> bytes;
    std::uint8_t fill;
    int applied = 0;
};

}  // namespace fennick
