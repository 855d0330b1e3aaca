// The simple architecture of the 16V8 and 20V8 logic against the fixed-PAL
// set-ups a JEDEC map of these parts is translated from: each set-up leaves
// out the array columns of its outputs' feedback and keeps every column
// that carries an input, so a column pair follows an outside pin exactly
// when the set-up keeps it.
#include "sim/chips/pld_logic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace fennick::sim {
namespace {

struct SimpleSetup {
    const char* name;
    int pins;
    unsigned excluded;        // mask bytes 0 .. 3: column j left out when bit 7 - j % 8 of byte j / 8 is set
    unsigned inputCells;      // AC1 of each cell (bit n: cell n is an input)
    std::set<int> inputPins;  // the set-up's inputs
};

// Byte 4 (columns 32 .. 39 of the 24-pin part) is 00 in every set-up here.
bool Excluded(unsigned mask, int column) {
    if (column >= 32) return false;
    const unsigned byte = (mask >> (8 * (3 - column / 8))) & 0xFF;
    return ((byte >> (7 - column % 8)) & 1) != 0;
}

// The pin a term of the cell on `probe` follows when it connects only the
// true column of `pair`, 0 when it follows none.
int PinOfPair(PldLogicKind kind, const SimpleSetup& s, int pair) {
    const bool v16 = s.pins == 20;
    const int columns = v16 ? 32 : 40, xorFuse = 64 * columns, ac1 = xorFuse + 72, ptd = xorFuse + 80,
              syn = xorFuse + 144, fuses = syn + 2;
    const int probeCell = 3, probe = (v16 ? 19 : 22) - probeCell;
    std::vector<bool> f(static_cast<std::size_t>(fuses), false);  // every term connects everything: never holds
    for (int c = 0; c < columns; ++c) f[static_cast<std::size_t>(8 * probeCell * columns + c)] = c != 2 * pair;
    for (int n = 0; n < 8; ++n) {
        f[static_cast<std::size_t>(xorFuse + n)] = true;  // active high
        f[static_cast<std::size_t>(ac1 + n)] = ((s.inputCells >> n) & 1) != 0;
    }
    for (int t = 0; t < 64; ++t) f[static_cast<std::size_t>(ptd + t)] = true;
    f[static_cast<std::size_t>(syn)] = true;  // simple: SYN 1, AC0 0
    const auto fuse = [&](int n) { return static_cast<bool>(f[static_cast<std::size_t>(n)]); };

    auto output = [&](int high) {
        PldLogic logic(kind);
        int level = -1;
        logic.Run(
            fuse, [&](int pin) { return pin == high ? 1 : 0; },
            [&](int pin, int l) {
                if (pin == probe) level = l;
            });
        return level;
    };
    const int quiet = output(0);
    EXPECT_EQ(quiet, 0) << "pair " << pair << ": all pins low";
    int found = 0;
    for (int pin = 1; pin < s.pins; ++pin) {
        if (pin == s.pins / 2 || pin == probe) continue;
        if (output(pin) != quiet) {
            EXPECT_EQ(found, 0) << "pair " << pair << " follows pins " << found << " and " << pin;
            found = pin;
        }
    }
    return found;
}

// The 10H8, 12H6, 14H4 and 16H2 set-ups of the 20-pin part and the 14H8,
// 16H6, 18H4 and 20H2 of the 24-pin part.
TEST(PldLogicSimple, EachPairCarriesAnInputExactlyWhenTheFixedPalSetUpsKeepIt) {
    const SimpleSetup setups[] = {
        {"10H8", 20, 0x03333330, 0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}},
        {"12H6", 20, 0x00333300, 0x81, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 19}},
        {"14H4", 20, 0x00033000, 0xC3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 18, 19}},
        {"16H2", 20, 0x00000000, 0xE7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 17, 18, 19}},
        {"14H8", 24, 0x00333333, 0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 23}},
        {"16H6", 24, 0x00033330, 0x81, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 22, 23}},
        {"18H4", 24, 0x00003300, 0xC3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 21, 22, 23}},
        {"20H2", 24, 0x00000000, 0xE7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 20, 21, 22, 23}},
    };
    for (const SimpleSetup& s : setups) {
        SCOPED_TRACE(s.name);
        const PldLogicKind kind = s.pins == 20 ? PldLogicKind::Cells16V8 : PldLogicKind::Cells20V8;
        std::set<int> followed;
        for (int pair = 0; pair < (s.pins == 20 ? 16 : 20); ++pair) {
            const int pin = PinOfPair(kind, s, pair);
            EXPECT_EQ(pin == 0, Excluded(s.excluded, 2 * pair)) << "pair " << pair << " follows pin " << pin;
            EXPECT_EQ(Excluded(s.excluded, 2 * pair), Excluded(s.excluded, 2 * pair + 1)) << "a pair is one signal";
            if (pin) {
                EXPECT_TRUE(followed.insert(pin).second) << "pin " << pin << " on two pairs";
            }
        }
        EXPECT_EQ(followed, s.inputPins);
    }
}

}  // namespace
}  // namespace fennick::sim
