// The settings record: one 65,536-byte image that is at once the settings file
// and a project file. Every field is declared once, as a typed object with its
// offset; nothing else in the program names a bare offset into the record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace fennick {

inline constexpr std::size_t kSvRecordSize = 65536;

// A whole record image. The live one is `SvRecord`; a project is first read
// into a scratch image and only committed once it has been checked.
struct SvImage {
    std::array<std::uint8_t, kSvRecordSize> bytes{};

    void Clear() { bytes.fill(0); }
    std::span<std::uint8_t> Span(std::size_t offset, std::size_t size) {
        return std::span<std::uint8_t>(bytes).subspan(offset, size);
    }
    std::span<const std::uint8_t> Span(std::size_t offset, std::size_t size) const {
        return std::span<const std::uint8_t>(bytes).subspan(offset, size);
    }
};

// The live record, shared by the whole program.
extern SvImage SvRecord;

// Little-endian access at any offset, for the typed fields below.
template <typename T>
T LoadLe(const std::uint8_t* p) {
    static_assert(std::is_integral_v<T>);
    std::make_unsigned_t<T> v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::make_unsigned_t<T>>(p[i]) << (8 * i);
    return static_cast<T>(v);
}

template <typename T>
void StoreLe(std::uint8_t* p, T value) {
    static_assert(std::is_integral_v<T>);
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A scalar field: 8, 16 or 32 bits (signed or not), little-endian.
template <typename T>
struct SvField {
    std::uint32_t offset;

    static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
    static constexpr std::size_t kWidth = sizeof(T);

    T Get(const SvImage& img = SvRecord) const { return LoadLe<T>(img.bytes.data() + offset); }
    void Set(T value, SvImage& img = SvRecord) const { StoreLe<T>(img.bytes.data() + offset, value); }
    operator T() const { return Get(); }  // NOLINT(google-explicit-constructor): reads like the global it was
};

// An array of scalar fields with a fixed stride (counters per socket, say).
template <typename T>
struct SvFieldArray {
    std::uint32_t offset;
    std::uint32_t count;
    std::uint32_t stride = sizeof(T);

    constexpr SvField<T> operator[](std::uint32_t i) const { return SvField<T>{offset + i * stride}; }
};

// A zero-terminated text in a fixed slot. Get stops at the first zero or at the
// end of the slot; Set cuts to size - 1 and zero-fills the rest of the slot.
struct SvText {
    std::uint32_t offset;
    std::uint32_t size;

    std::string Get(const SvImage& img = SvRecord) const {
        const auto* p = reinterpret_cast<const char*>(img.bytes.data() + offset);
        return std::string(p, strnlen(p, size));
    }
    void Set(std::string_view text, SvImage& img = SvRecord) const {
        auto* p = img.bytes.data() + offset;
        std::memset(p, 0, size);
        std::memcpy(p, text.data(), std::min<std::size_t>(text.size(), size - 1));
    }
};

// Raw bytes in a fixed slot.
struct SvBytes {
    std::uint32_t offset;
    std::uint32_t size;

    std::span<std::uint8_t> Get(SvImage& img = SvRecord) const { return img.Span(offset, size); }
    std::span<const std::uint8_t> Get(const SvImage& img) const { return img.Span(offset, size); }
};

}  // namespace fennick
