#include "algo/serial/dataflash.h"

namespace fennick {

PageAddr DataFlashPageAddr(std::uint32_t address, std::uint32_t pageLength, bool powerOfTwo) {
    PageAddr a;
    if (pageLength == 0) return a;
    std::uint32_t v = 0;
    if (powerOfTwo) {
        v = address - address % pageLength;
    } else {
        int shift = 0;
        switch (pageLength) {
            case 264: shift = 9; break;
            case 528: shift = 10; break;
            case 1056: shift = 11; break;
            default: return a;
        }
        v = (address / pageLength) << shift;
    }
    a.bytes = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    a.count = 3;
    return a;
}

}  // namespace fennick
