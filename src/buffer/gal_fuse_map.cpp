#include "buffer/gal_fuse_map.h"

#include <array>

#include "core/log.h"

namespace fennick {
namespace {

constexpr int kRows = 64;
constexpr int kMaskBytes = 13;  // column mask 0..4, row mask 5..12

struct GalGeometry {
    int columns;
    std::uint32_t archBase[3];
    std::uint32_t rowMaskFuse;
    std::uint32_t signature;
};
constexpr GalGeometry kPins20{32, {2048, 2120, 2192}, 2128, 2056};
constexpr GalGeometry kPins24{40, {2560, 2632, 2704}, 2640, 2568};
constexpr int kArchGroupSize[3] = {8, 8, 2};
constexpr int kSignatureFuses = 64;

using Masks = std::array<std::uint8_t, kMaskBytes>;

// Column and row masks by group of three modes (1-3, 4-6, 7-9, 10-12, 13-21).
struct MaskRow {
    Masks pins20, pins24;
};
constexpr MaskRow kMasks[] = {
    {{0x03, 0x33, 0x33, 0x30, 0x00, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03},
     {0x00, 0x33, 0x33, 0x33, 0x00, 0x0f, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x0f}},
    {{0x00, 0x33, 0x33, 0x00, 0x00, 0x00, 0x0f, 0x03, 0x03, 0x03, 0x03, 0x0f, 0x00},
     {0x00, 0x03, 0x33, 0x30, 0x00, 0x00, 0x0f, 0x0f, 0x03, 0x03, 0x0f, 0x0f, 0x00}},
    {{0x00, 0x03, 0x30, 0x00, 0x00, 0x00, 0x00, 0x0f, 0x0f, 0x0f, 0x0f, 0x00, 0x00},
     {0x00, 0x00, 0x33, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x0f, 0x0f, 0x3f, 0x00, 0x00}},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00}},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
};

// Architecture fuse codes by mode: '0' or '1' a fixed value, '2' copied.
struct ArchRow {
    const char* pins20;
    const char* pins24;
};
constexpr ArchRow kArch[] = {
    {"111111110000000010", "111111110000000010"}, {"000000000000000010", "000000000000000010"},
    {"222222220000000010", "222222220000000010"}, {"111111111000000110", "111111111000000110"},
    {"000000001000000110", "000000001000000110"}, {"022222201000000110", "022222201000000110"},
    {"111111111100001110", "111111111100001110"}, {"000000001100001110", "000000001100001110"},
    {"002222001100001110", "002222001100001110"}, {"111111111110011110", "111111111110011110"},
    {"000000001110011110", "000000001110011110"}, {"000220001110011110", "000220001110011110"},
    {"111111111111111111", "111111111111111111"}, {"000000001111111111", "000000001111111111"},
    {"222222221111111111", "000000001111111111"}, {"000000001100001101", "000000001100001101"},
    {"000000001000000101", "000000001000000101"}, {"000000000000000001", "000000000000000001"},
    {"222222221100001101", "222222221100001101"}, {"222222221000000101", "222222221000000101"},
    {"222222220000000001", "222222220000000001"},
};
constexpr int kModeCount = 21;

class Fuses {
public:
    explicit Fuses(std::span<std::uint8_t> map) : map_(map) {}
    bool Get(std::uint32_t n) const { return n / 8 < map_.size() && ((map_[n / 8] >> (n % 8)) & 1); }
    void Set(std::uint32_t n, bool v) {
        if (n / 8 >= map_.size()) return;
        auto m = static_cast<std::uint8_t>(1u << (n % 8));
        map_[n / 8] = v ? (map_[n / 8] | m) : (map_[n / 8] & ~m);
    }
    // Copies between JEDEC fuse n and physical fuse phys in the call's direction.
    void Copy(bool toPhysical, std::uint32_t jedec, std::uint32_t phys) {
        if (toPhysical)
            Set(phys, Get(jedec));
        else
            Set(jedec, Get(phys));
    }

private:
    std::span<std::uint8_t> map_;
};

}  // namespace

void ConvertGalFuses(std::span<std::uint8_t> fuseMap, int direction, int mode, bool pins20, std::uint32_t size) {
    Fuses f(fuseMap);
    const bool toPhysical = direction == 1;
    if (mode == 0) {
        for (std::uint32_t n = 0; n < size; ++n) f.Copy(toPhysical, n, n + kGalPhysicalBase);
        return;
    }
    if (mode < 1 || mode > kModeCount) return;
    const GalGeometry& g = pins20 ? kPins20 : kPins24;
    const Masks& masks = pins20 ? kMasks[std::min(mode - 1, 12) / 3].pins20 : kMasks[std::min(mode - 1, 12) / 3].pins24;
    const char* arch = pins20 ? kArch[mode - 1].pins20 : kArch[mode - 1].pins24;

    std::uint32_t jedec = 0;
    for (int i = 0; i < kRows; ++i) {
        const bool rowPresent = (masks[5 + i / 8] >> (i % 8)) & 1;
        for (int j = 0; j < g.columns; ++j) {
            const bool excluded = (masks[j / 8] >> (7 - j % 8)) & 1;
            const auto phys = kGalPhysicalBase + static_cast<std::uint32_t>(j + g.columns * i);
            if (rowPresent && !excluded) {
                f.Copy(toPhysical, jedec++, phys);
            } else if (toPhysical) {
                f.Set(phys, rowPresent);  // an absent row is 0, an unused column 1
            }
        }
    }
    int k = 0;
    for (int group = 0; group < 3; ++group) {
        for (int i = 0; i < kArchGroupSize[group]; ++i, ++k) {
            const std::uint32_t n = g.archBase[group] + static_cast<std::uint32_t>(i);
            if (arch[k] == '2')
                f.Copy(toPhysical, n, n + kGalPhysicalBase);
            else if (toPhysical)
                f.Set(n + kGalPhysicalBase, arch[k] == '1');
        }
    }
    for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b)
            f.Set(kGalPhysicalBase + g.rowMaskFuse + static_cast<std::uint32_t>(r * 8 + b), (masks[5 + r] >> b) & 1);
    for (int s = 0; s < kSignatureFuses; ++s) {
        const std::uint32_t n = g.signature + static_cast<std::uint32_t>(s);
        f.Copy(toPhysical, n, n + kGalPhysicalBase);
    }
}

void GalLogSignature(int algorithmCode, int deviceCode, int manufacturerId) {
    const char* device = "Unknown";
    switch (deviceCode) {
        case 0:
            device = "GAL16V8";
            break;
        case 26:
            device = "GAL16V8A/B";
            break;
        case 32:
            device = "GAL20V8";
            break;
        case 58:
            device = "GAL20V8A/B";
            break;
        case 64:
            device = "GAL6001";
            break;
        case 65:
            device = "GAL6001B";
            break;
        case 68:
            device = "GAL6002B";
            break;
        case 72:
        case 73:
            device = "GAL22V10/B";
            break;
        case 80:
            device = "GAL18V10/B";
            break;
        case 88:
            device = "GAL26CV12/B";
            break;
        case 96:
            device = "GAL20RA10/B";
            break;
        case 101:
            device = "GAL20XV10/B";
            break;
        default:
            break;
    }
    const char* maker = "Unknown";
    switch (manufacturerId) {
        case 32:
            maker = "SGS Thomson";
            break;
        case 143:
            maker = "National Semiconductor";
            break;
        case 161:
            maker = "LATTICE";
            break;
        default:
            break;
    }
    DbgPrintf("Algorithm Code: %02X", algorithmCode);
    DbgPrintf("Device Code: %s(%02Xh)", device, deviceCode);
    DbgPrintf("Manufacturer's ID: %s(%02Xh)", maker, manufacturerId);
}

}  // namespace fennick
