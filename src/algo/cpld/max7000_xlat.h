// MAX 7000 fuse-map translators: the correspondence between a device's JEDEC
// fuse map and the physical image of its rows that the parallel modules
// program and read. A translator is a list of fields, each of one kind:
// direct (optionally stored inverted), a one-cold select (a w-fuse value
// stored as n bits of which one is clear) or a two-bit code stored as three
// bits. Programming fills the image from the fuse map; the read types walk
// the same fields fuse by fuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fennick {

// The low n bits of value in reverse order.
std::uint32_t RevBits(std::uint32_t value, int n);
// The position of the lowest 0 bit, or n when bits 0 to n-1 are all 1.
int LowOnesCount(std::uint32_t value, int n);
// All bits set except bit v (v modulo 32).
std::uint32_t OneZeroMask(int v);

inline constexpr std::uint32_t kMax7kMainBase = 100000, kMax7kSecondBase = 200000;
inline constexpr std::uint32_t kMax7kImageBits = 156000;  // 100000 .. 255999
inline constexpr int kMax7kColumns = 80;

enum class XlatKind : std::uint8_t { Direct, OneCold, Code23 };

struct XlatField {
    XlatKind kind = XlatKind::Direct;
    std::uint8_t w = 1, n = 1;  // fuses, image bits
    bool inverted = false;      // direct: the image holds NOT fuse
    bool reversed = false;      // one-cold: the pattern is stored bit-reversed
    bool rawBlank = false;      // one-cold: a blank check wants every image bit 1
    std::uint32_t fuse = 0;     // first JEDEC fuse (the most significant one of a select)
    std::uint32_t bit = 0;      // image bit of the first row; further rows follow 80 bits apart
};

struct Translator {
    std::vector<XlatField> fields;
    std::vector<std::uint32_t> clears;    // image bits programmed 0 after the fields
    std::vector<std::uint32_t> readOnes;  // fuses a read sets to 1 (they have no cell)
    // Fuses of the map without a cell: (first, count).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> unmapped;
};

// What selects a translator.
struct XlatDevice {
    int algo = 0;
    int subAlgo = 0, subAlgo1 = 0;
    int pins = 0;  // package pin count
    std::uint32_t size = 0;
    std::string name;
};

// The translator of the device, or nothing when its record and variant have
// none.
std::optional<Translator> MakeMax7kTranslator(const XlatDevice& dev);

// Type 1 fills the image from the fuse map; 0, 2, 3, 4 and 6 go through
// the per-fuse step. 1, -1 (FailAddr set) or 3 (the user broke off).
int RunTranslator(const Translator& t, int type);

}  // namespace fennick
