// Plain 25-series serial flash in the simulator's socket: the parts that the
// classic 25-series family drives bit by bit, one SPI NOR row each from the
// data sheet (size, identifiers, one status register, or a status and a
// configuration register written together). The Macronix parts protect from
// the top in 64 KB blocks: BP level 1 the last block, each level twice as
// many, up to the whole array. They take a chip erase of about a quarter
// second a 64 KB block, as the simulator's other MX25 parts do
// (unconfirmed); the AT26F004 keeps the generic protection and time.
#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t M = 1024 * 1024;

struct Part {
    const char* prefix;
    std::uint32_t size;
    std::array<std::uint8_t, 3> jedec;
    std::uint8_t id90;
    int statusRegs;
    bool macronix;  // block protection and erase time as above
};

constexpr std::uint32_t kBlock = 0x10000;
constexpr std::uint32_t kChipEraseUsPerBlock = 250000;

constexpr Part kParts[] = {
    {"MX25L8005", 1 * M, {0xC2, 0x20, 0x14}, 0x13, 1, true},
    {"MX25L3233F", 4 * M, {0xC2, 0x20, 0x16}, 0x15, 2, true},
    {"MX25L4005", M / 2, {0xC2, 0x20, 0x13}, 0x12, 1, true},
    {"AT26F004", M / 2, {0x1F, 0x04, 0x00}, 0x04, 1, false},
};

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = p.jedec;
        r.deviceId = p.id90;
        r.statusRegs = p.statusRegs;
        r.dual = r.quad = r.qpi = false;
        r.securityRegs = 0;
        if (p.macronix) {
            r.tChipUs = p.size / kBlock * kChipEraseUsPerBlock;
            r.bpFirstBytes = kBlock;
        }
        RegisterChipModel(p.prefix, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

}  // namespace
}  // namespace fennick::sim
