// W25D, W25P, W25X and W25Q serial flash in the simulator's socket: one SPI
// NOR row a part, from the data sheets (size, identifiers, status registers,
// supply range, 4-byte addressing, security registers).
#include <algorithm>
#include <string>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;

struct Part {
    const char* prefix;
    std::uint32_t size;
    std::uint8_t type;  // second byte of the 0x9F answer
    std::uint8_t id90;  // 0x90 / 0xAB device byte
    int statusRegs;
    bool lowVolt;    // 1.65-1.95 V parts
    bool qeFactory;  // QE set at the factory (the -IQ parts)
    int securityRegs;
    bool wide;  // dual and quad transfers
};

// The capacity byte of the 0x9F answer is log2 of the size up to 32 MB
// (0x19); the 64 MB and 128 MB parts answer 0x20 and 0x21.
std::uint8_t Capacity(std::uint32_t size) {
    std::uint8_t c = 0;
    while ((1u << c) < size) ++c;
    return c > 0x19 ? static_cast<std::uint8_t>(0x20 + (c - 0x1A)) : c;
}

// clang-format off
constexpr Part kParts[] = {
    {"W25D10V", 128 * K, 0x20, 0x10, 1, false, false, 0, false},
    {"W25D20V", 256 * K, 0x20, 0x11, 1, false, false, 0, false},
    {"W25D40V", 512 * K, 0x20, 0x12, 1, false, false, 0, false},
    {"W25D80V", 1 * M, 0x20, 0x13, 1, false, false, 0, false},
    {"W25P10V", 128 * K, 0x20, 0x10, 1, false, false, 0, false},
    {"W25P20V", 256 * K, 0x20, 0x11, 1, false, false, 0, false},
    {"W25P40V", 512 * K, 0x20, 0x12, 1, false, false, 0, false},
    {"W25P80V", 1 * M, 0x20, 0x13, 1, false, false, 0, false},
    {"W25P16V", 2 * M, 0x20, 0x14, 1, false, false, 0, false},
    {"W25P32V", 4 * M, 0x20, 0x15, 1, false, false, 0, false},
    {"W25X05", 64 * K, 0x30, 0x05, 1, false, false, 0, true},
    {"W25X10", 128 * K, 0x30, 0x10, 1, false, false, 0, true},
    {"W25X20", 256 * K, 0x30, 0x11, 1, false, false, 0, true},
    {"W25X40", 512 * K, 0x30, 0x12, 1, false, false, 0, true},
    {"W25X80", 1 * M, 0x30, 0x13, 1, false, false, 0, true},
    {"W25X16", 2 * M, 0x30, 0x14, 1, false, false, 0, true},
    {"W25X32", 4 * M, 0x30, 0x15, 1, false, false, 0, true},
    {"W25X64", 8 * M, 0x30, 0x16, 1, false, false, 0, true},
    {"W25Q40BV", 512 * K, 0x40, 0x12, 2, false, false, 3, true},
    {"W25Q80BV", 1 * M, 0x40, 0x13, 2, false, false, 3, true},
    {"W25Q16BV", 2 * M, 0x40, 0x14, 2, false, false, 3, true},
    {"W25Q32BV", 4 * M, 0x40, 0x15, 2, false, false, 3, true},
    {"W25Q64BV", 8 * M, 0x40, 0x16, 2, false, false, 3, true},
    {"W25Q128BV", 16 * M, 0x40, 0x17, 2, false, false, 3, true},
    {"W25Q40CL", 512 * K, 0x40, 0x12, 2, false, false, 3, true},
    {"W25Q40BW", 512 * K, 0x50, 0x12, 2, true, false, 3, true},
    {"W25Q40EW", 512 * K, 0x60, 0x12, 2, true, false, 3, true},
    {"W25Q80DV", 1 * M, 0x40, 0x13, 2, false, false, 3, true},
    {"W25Q80EW", 1 * M, 0x60, 0x13, 2, true, false, 3, true},
    {"W25Q16DV", 2 * M, 0x40, 0x14, 2, false, false, 3, true},
    {"W25Q64CV", 8 * M, 0x40, 0x16, 2, false, false, 3, true},
    {"W25Q16DW", 2 * M, 0x60, 0x14, 2, true, false, 3, true},
    {"W25Q64DW", 8 * M, 0x60, 0x16, 2, true, false, 3, true},
    {"W25Q32FV", 4 * M, 0x40, 0x15, 3, false, false, 3, true},
    {"W25Q64FV", 8 * M, 0x40, 0x16, 3, false, false, 3, true},
    {"W25Q64FV-IQ", 8 * M, 0x40, 0x16, 3, false, true, 3, true},
    {"W25Q128FV", 16 * M, 0x40, 0x17, 3, false, false, 3, true},
    {"W25Q256FV", 32 * M, 0x40, 0x18, 3, false, false, 3, true},
    {"W25Q32FW", 4 * M, 0x60, 0x15, 3, true, false, 3, true},
    {"W25Q64FW", 8 * M, 0x60, 0x16, 3, true, false, 3, true},
    {"W25Q128FW", 16 * M, 0x60, 0x17, 3, true, false, 3, true},
    {"W25Q128FW-IQ", 16 * M, 0x60, 0x17, 3, true, true, 3, true},
    {"W25Q16JV-IQ", 2 * M, 0x40, 0x14, 3, false, true, 3, true},
    {"W25Q16JV-IM", 2 * M, 0x70, 0x14, 3, false, false, 3, true},
    {"W25Q32JV-IQ", 4 * M, 0x40, 0x15, 3, false, true, 3, true},
    {"W25Q32JV-IM", 4 * M, 0x70, 0x15, 3, false, false, 3, true},
    {"W25Q64JV-IQ", 8 * M, 0x40, 0x16, 3, false, true, 3, true},
    {"W25Q64JV-IM", 8 * M, 0x70, 0x16, 3, false, false, 3, true},
    {"W25Q128JV-IQ", 16 * M, 0x40, 0x17, 3, false, true, 3, true},
    {"W25Q128JV-IM", 16 * M, 0x70, 0x17, 3, false, false, 3, true},
    {"W25Q256JV-IQ", 32 * M, 0x40, 0x18, 3, false, true, 3, true},
    {"W25Q256JV-IM", 32 * M, 0x70, 0x18, 3, false, false, 3, true},
    {"W25Q512JV-IQ", 64 * M, 0x40, 0x19, 3, false, true, 3, true},
    {"W25Q512JV-IM", 64 * M, 0x70, 0x19, 3, false, false, 3, true},
    {"W25Q01JV-IQ", 128 * M, 0x40, 0x20, 3, false, true, 3, true},
    {"W25Q01JV-IM", 128 * M, 0x70, 0x20, 3, false, false, 3, true},
    {"W25Q64JW-IQ", 8 * M, 0x60, 0x16, 3, true, true, 3, true},
    {"W25Q64JW-IM", 8 * M, 0x80, 0x16, 3, true, false, 3, true},
    {"W25Q256JW", 32 * M, 0x60, 0x18, 3, true, false, 3, true},
    {"W25Q512NW-IQ", 64 * M, 0x60, 0x19, 3, true, true, 3, true},
    {"W25Q512NW-IM", 64 * M, 0x80, 0x19, 3, true, false, 3, true},
    {"W25Q01NW-IQ", 128 * M, 0x60, 0x20, 3, true, true, 3, true},
    {"W25Q01NW-IM", 128 * M, 0x80, 0x20, 3, true, false, 3, true},
};
// clang-format on

SpiNorRow RowOf(const Part& p) {
    SpiNorRow r;
    r.size = p.size;
    r.jedec = {0xEF, p.type, Capacity(p.size)};
    r.deviceId = p.id90;
    r.statusRegs = p.statusRegs;
    r.sr2Default = p.qeFactory ? 0x02 : 0x00;
    if (p.lowVolt) {
        r.vccMinMv = 1650;
        r.vccMaxMv = 1950;
        r.vccDamageMv = 2500;
    }
    r.dual = r.quad = r.qpi = p.wide && p.statusRegs > 1;
    r.dual = p.wide;
    r.addr4 = p.size > 16 * M;
    r.securityRegs = p.securityRegs;
    // Typical chip erase: about 2.5 s a megabyte (the 1 MB parts 2 to 3 s,
    // the 16 MB parts 40 s), and never under 2.5 s.
    r.tChipUs = std::max<std::uint32_t>(p.size / M, 1) * 2500000;
    return r;
}

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        const SpiNorRow row = RowOf(p);
        RegisterChipModel(p.prefix, [row] { return MakeSpiNor(row); });
    }
    return true;
}();

}  // namespace
}  // namespace fennick::sim
