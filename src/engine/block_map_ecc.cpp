#include "engine/block_map_ecc.h"

namespace fennick {
namespace {

// Parity of a nibble, and its complement.
constexpr std::uint8_t kNibbleParity[16] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0};

int ByteParity(unsigned b) {
    const unsigned high = (b >> 4) & 0xF, low = b & 0xF;
    // The high nibble's parity picks the table for the low one.
    return kNibbleParity[high] ? 1 - kNibbleParity[low] : kNibbleParity[low];
}

}  // namespace

void CalcBlockMapEcc(std::span<const std::uint32_t, 256> words, std::array<std::uint32_t, 2>& code) {
    unsigned column = 0;
    int total = 0;
    std::array<int, 8> even{};
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned w = words[i] & 0xFFFF;
        column ^= w;
        const int p = ByteParity(w & 0xFF) ^ ByteParity(w >> 8);
        total ^= p;
        for (int k = 0; k < 8; ++k)
            if (!((i >> k) & 1)) even[static_cast<std::size_t>(k)] ^= p;
    }
    unsigned line = 0;
    for (int k = 0; k < 8; ++k) {
        const int e = even[static_cast<std::size_t>(k)];
        line |= static_cast<unsigned>(e) << (2 * k);
        line |= static_cast<unsigned>(e ^ total) << (2 * k + 1);
    }
    unsigned col = 0;
    for (int k = 0; k < 4; ++k) {
        int f = 0, g = 0;
        for (int j = 0; j < 16; ++j) {
            const int bit = (column >> j) & 1;
            if ((j >> k) & 1)
                g ^= bit;
            else
                f ^= bit;
        }
        col |= static_cast<unsigned>(f) << (2 * k);
        col |= static_cast<unsigned>(g) << (2 * k + 1);
    }
    code[0] = ~line & 0xFFFF;
    code[1] = ~col & 0xFF;
}

}  // namespace fennick
