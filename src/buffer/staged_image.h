// What a file reader found, kept apart from the device buffer until the whole
// file has been read and accepted: runs of bytes at buffer addresses, and
// masked runs whose bytes change only some bits (fuse maps). Applied in the
// order they were added, so a later record overrides an earlier one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace fennick {

class StagedImage {
public:
    struct Run {
        std::uint32_t address;
        std::uint32_t length;  // bytes of the buffer covered
        std::size_t offset;    // into the data; a masked run keeps value, mask pairs
        bool masked;
    };

    void Clear();
    bool Empty() const { return runs_.empty(); }

    // Whole bytes from address on.
    void PutBytes(std::uint32_t address, std::span<const std::uint8_t> bytes);
    void PutByte(std::uint32_t address, std::uint8_t value) { PutBytes(address, {&value, 1}); }
    // Only the bits of mask change; the rest of the byte stays.
    void PutMasked(std::uint32_t address, std::uint8_t value, std::uint8_t mask);
    // Fuse n is bit n mod 8 of byte n div 8.
    void PutBit(std::uint32_t bit, bool value) {
        auto m = static_cast<std::uint8_t>(1u << (bit & 7));
        PutMasked(bit >> 3, value ? m : 0, m);
    }

    // The whole byte last staged at an address, if any.
    std::optional<std::uint8_t> ByteAt(std::uint32_t address) const;

    const std::vector<Run>& Runs() const { return runs_; }
    const std::vector<std::uint8_t>& Data() const { return data_; }

    // Applies every run to a flat image whose byte at address a is image[a - base];
    // bytes outside the image are left out. Used by tests and by callers that
    // load into memory.
    void ApplyTo(std::span<std::uint8_t> image, std::uint32_t base = 0) const;

    // Calls write(address, value, mask) for each contiguous piece that lies in
    // one 64 KB page, in order. value and mask have the same length; mask is
    // empty for whole bytes.
    void ForEachPiece(const std::function<void(std::uint32_t address, std::span<const std::uint8_t> value,
                                               std::span<const std::uint8_t> mask)>& write) const;

private:
    std::vector<Run> runs_;
    std::vector<std::uint8_t> data_;
    mutable std::vector<std::uint8_t> scratchValue_, scratchMask_;
};

}  // namespace fennick
