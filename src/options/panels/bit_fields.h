// Register layouts as the chip families describe them: one BitFieldDesc per
// field of a register, most significant first or in any order, ended by a
// HiBit of 0xFF or after 16 fields. The register panels render them.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

inline constexpr std::uint8_t kBitFieldEnd = 0xFF;
inline constexpr int kBitFieldMax = 16;

struct BitFieldDesc {
    std::uint8_t HiBit = kBitFieldEnd;
    std::uint8_t LoBit = 0;
    std::uint16_t Reserved = 0;
    const char* Text = "";
    // One name per field value, index = value, ended by nullptr; none makes
    // the field a numeric edit.
    const char* const* ValueNames = nullptr;
    std::uint8_t EditMode = 0;  // numeric edit: 0 hexadecimal, 1 decimal
    std::uint32_t Min = 0;      // shown in the hint only
    std::uint32_t Max = 0;      // 0: every value of the field
};

inline constexpr std::uint32_t FieldMask(const BitFieldDesc& d) {
    int bits = d.HiBit - d.LoBit + 1;
    std::uint32_t ones = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    return ones << d.LoBit;
}

// The fields of a list up to its end mark, at most 16.
inline std::span<const BitFieldDesc> FieldList(std::span<const BitFieldDesc> list) {
    std::size_t n = 0;
    while (n < list.size() && n < kBitFieldMax && list[n].HiBit != kBitFieldEnd) ++n;
    return list.first(n);
}

}  // namespace fennick
