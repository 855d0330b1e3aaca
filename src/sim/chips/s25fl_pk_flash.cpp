// S25FL-A/D/P and S25FL-K serial flash in the simulator's socket: generic SPI
// NOR rows (one status register on the A/D parts, status and configuration
// on the P and K parts; the K parts' three security registers).
#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t maker, type, capacity;  // maker 0: no JEDEC identifier
    std::uint8_t id90;
    int statusRegs;
    int securityRegs;
};
// clang-format off
constexpr Part kParts[] = {
    {"S25FL001D", 128 * K, 0, 0, 0, 0x10, 1, 0}, {"S25FL002D", 256 * K, 0, 0, 0, 0x11, 1, 0},
    {"S25FL004D", 512 * K, 0, 0, 0, 0x12, 1, 0}, {"S25FL004A", 512 * K, 0x01, 0x02, 0x12, 0x12, 1, 0},
    {"S25FL008A", 1 * M, 0x01, 0x02, 0x13, 0x13, 1, 0}, {"S25FL016A", 2 * M, 0x01, 0x02, 0x14, 0x14, 1, 0},
    {"S25FL032A", 4 * M, 0x01, 0x02, 0x15, 0x15, 1, 0}, {"S25FL064A", 8 * M, 0x01, 0x02, 0x16, 0x16, 1, 0},
    {"S25FL032P", 4 * M, 0x01, 0x02, 0x15, 0x15, 2, 0}, {"S25FL064P", 8 * M, 0x01, 0x02, 0x16, 0x16, 2, 0},
    {"S25FL129P", 16 * M, 0x01, 0x20, 0x18, 0x17, 2, 0}, {"S25FL128P", 16 * M, 0x01, 0x20, 0x18, 0x17, 1, 0},
    {"S25FL004K", 512 * K, 0xEF, 0x40, 0x13, 0x12, 2, 3}, {"S25FL008K", 1 * M, 0xEF, 0x40, 0x14, 0x13, 2, 3},
    {"S25FL016K", 2 * M, 0xEF, 0x40, 0x15, 0x14, 2, 3}, {"S25FL032K", 4 * M, 0xEF, 0x40, 0x16, 0x15, 2, 3},
    {"S25FL064K", 8 * M, 0xEF, 0x40, 0x17, 0x16, 2, 3}, {"S25FL128K", 16 * M, 0xEF, 0x40, 0x18, 0x17, 2, 3},
    {"S25FL116K", 2 * M, 0x01, 0x40, 0x15, 0x14, 2, 3}, {"S25FL132K", 4 * M, 0x01, 0x40, 0x16, 0x15, 2, 3},
    {"S25FL164K", 8 * M, 0x01, 0x40, 0x17, 0x16, 2, 3},
};
// clang-format on

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {p.maker ? p.maker : std::uint8_t{0xFF}, p.type, p.capacity};
        r.deviceId = p.id90;
        r.statusRegs = p.statusRegs;
        r.dual = false;
        r.quad = p.statusRegs > 1;
        r.qpi = false;
        r.securityRegs = p.securityRegs;
        r.tChipUs = 500000 + p.size / M * 500000;  // typical chip erase: about half a second a megabyte
        RegisterChipModel(p.name, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

}  // namespace
}  // namespace fennick::sim
