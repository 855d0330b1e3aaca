// Chips whose write protection is a word of one bit a block that the
// programmer sets but cannot read back: the model shows the word it holds.
#pragma once

#include <cstdint>

namespace fennick::sim {

class BlockProtectChip {
public:
    virtual ~BlockProtectChip() = default;
    // Bit i set: block i refuses writes.
    virtual std::uint32_t ProtectWord() const = 0;
};

}  // namespace fennick::sim
