#include "options/option_store.h"

#include "buffer/device_buffer.h"

namespace fennick {

Store Store::Buffer(std::uint32_t address, int bytes) {
    Store s{[address, bytes] {
                std::uint32_t v = 0;
                for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(GetBufByte(address + i)) << (8 * i);
                return v;
            },
            [address, bytes](std::uint32_t v) {
                for (int i = 0; i < bytes; ++i) SetBufByte(address + i, static_cast<std::uint8_t>(v >> (8 * i)));
            },
            bytes * 8, true};
    return s;
}

Store Store::OptionArea(std::uint32_t offset, int bytes) {
    return Store{[offset, bytes] {
                     std::uint32_t v = 0;
                     for (int i = 0; i < bytes && offset + i < sizeof(OptBuf8); ++i)
                         v |= static_cast<std::uint32_t>(OptBuf8[offset + i]) << (8 * i);
                     return v;
                 },
                 [offset, bytes](std::uint32_t v) {
                     for (int i = 0; i < bytes && offset + i < sizeof(OptBuf8); ++i)
                         OptBuf8[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
                 },
                 bytes * 8};
}

Store Store::Session(int* value, int bits) {
    return Store{[value] { return static_cast<std::uint32_t>(*value); },
                 [value](std::uint32_t v) { *value = static_cast<int>(v); }, bits};
}

Store Store::Session(std::uint8_t* value) {
    return Store{[value] { return static_cast<std::uint32_t>(*value); },
                 [value](std::uint32_t v) { *value = static_cast<std::uint8_t>(v); }, 8};
}

void WriteBackBufferWindow() {
    // Moving the window away and back writes what it holds into the buffer.
    SetBufPage(0x10000);
    SetBufPage(0);
}

}  // namespace fennick
