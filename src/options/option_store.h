// Where an option value lives: a field of the settings record, bytes of the
// device buffer at the device's own address, bytes of the option area, or a
// value that lasts for the program run. Dialogs and panels load and store
// through a Store and never care which it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/sv_record.h"

namespace fennick {

struct Store {
    std::function<std::uint32_t()> get;
    std::function<void(std::uint32_t)> set;
    int bits = 8;           // meaningful width of the value: 8, 16 or 32
    bool inBuffer = false;  // the buffer window is written back after a store

    std::uint32_t Get() const { return get ? get() : 0; }
    void Set(std::uint32_t v) const {
        if (set) set(v);
    }
    std::uint32_t Mask() const { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u); }

    template <typename T>
    static Store Settings(SvField<T> field) {
        return Store{[field] { return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<T>>(field.Get())); },
                     [field](std::uint32_t v) { field.Set(static_cast<T>(v)); }, static_cast<int>(sizeof(T) * 8)};
    }
    // Little-endian bytes of the device buffer at a device address.
    static Store Buffer(std::uint32_t address, int bytes = 1);
    // Little-endian bytes of the option area.
    static Store OptionArea(std::uint32_t offset, int bytes = 1);
    // A program-run value.
    static Store Session(int* value, int bits = 32);
    static Store Session(std::uint8_t* value);
};

// A text in a fixed slot: at most `capacity` characters are kept, and a
// longer text is refused by the dialog rather than cut.
struct TextStore {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
    std::size_t capacity = 0;

    static TextStore Settings(SvText field) {
        return TextStore{[field] { return field.Get(); }, [field](const std::string& t) { field.Set(t); },
                         field.size - 1};
    }
};

// After a dialog changed buffer bytes: the window goes back to the buffer.
void WriteBackBufferWindow();

}  // namespace fennick
