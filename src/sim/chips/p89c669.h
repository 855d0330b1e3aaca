// The P89C669 in its parallel mode: 96 KB of code, ten special cells and the
// 8 KB special area, behind an entry pattern clocked by PSEN.
#pragma once

#include <cstdint>
#include <span>

namespace fennick::sim {

// What a test may ask the model beyond its code array.
class P89c669State {
public:
    virtual ~P89c669State() = default;
    virtual std::uint8_t SpecialCell(int cell) const = 0;  // 0..8
    virtual std::span<const std::uint8_t> SpecialArea() const = 0;
    // A part that came with a byte of its special area already written.
    virtual void SetSpecialAreaByte(std::uint32_t offset, std::uint8_t value) = 0;
    virtual int LockBits() const = 0;  // bit i: lock bit i + 1
};

}  // namespace fennick::sim
