// 87C196-family (MCS-96) microcontrollers in slave programming mode on
// their programming adapter. With VCC up and the reset pin low the part
// waits; reset rising with the mode pins at 5 (MD0 and MD2 high) enters
// slave programming. A falling edge of the latch strobe takes a word from
// the 16-bit bus: an odd value is a program command for the word at the
// address below it, an even one a read from that byte address. A low pulse
// of the program/read strobe then moves one word: a read drives the bus
// while the strobe is low and steps the address by two when the read-mode
// pin is low; a program pulse clears the bits that are 0 in the bus word
// (EPROM cells are erased to FFFFh), provided the programming voltage is
// on both VPP pins. Erasure needs ultraviolet light, which no programmer
// gives.
//
// CCB0 (byte address 2018h) holds the lock bits: bit 6 cleared protects the
// EPROM against reading (every word reads FFFFh but CCB0), bit 7 cleared
// against programming. The identifier word is read at 0070h. Array: the
// part's byte image from 0, EPROM from 2000h. Supply and programming
// windows are the model's own (VCC 5 V, VPP 12.5 V), not a data sheet's.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chips/parallel_memory.h"

namespace fennick::sim {
namespace {

struct Mcs96Part {
    const char* name;
    std::uint32_t bytes;  // image size: EPROM end
    std::uint16_t id;
    std::array<int, 4> md;
    int latch, strobe, readMode;
};

constexpr Mcs96Part kParts[] = {
    {"87C196KC", 0x6000, 0x89C6, {10, 9, 8, 7}, 13, 12, 11},
    {"87C196KD", 0xA000, 0x89CD, {10, 9, 8, 7}, 13, 12, 11},
    {"87C196CA", 0x6000, 0x89CA, {8, 9, 11, 10}, 13, 14, 24},
    {"87C196MC", 0x6000, 0x89CC, {11, 12, 13, 14}, 9, 8, 7},
};

constexpr std::array<int, 16> kBus{42, 41, 40, 39, 38, 37, 36, 33, 32, 31, 30, 29, 28, 27, 26, 25};
constexpr int kReset = 16, kVpp = 5, kVppSwitched = 35, kVcc = 44, kGnd = 43;
constexpr int kVccMinMv = 4500, kVccMaxMv = 5500, kVccDamageMv = 7000;
constexpr int kVppMinMv = 12000, kVppMaxMv = 13000, kVppDamageMv = 14000;
constexpr std::uint32_t kEprom = 0x2000, kCcb0 = 0x2018, kIdAddr = 0x0070;
constexpr std::uint32_t kSlaveMode = 5;
constexpr std::uint32_t kReadCommand = 0, kProgramCommand = 1;

// The identifier word and the lock bits of CCB0.
class Mcs96Locks : public PmQuirks {
public:
    explicit Mcs96Locks(const Mcs96Part& part) : part_(part) {}

    PmReadout Read(const ParallelMemory& m, std::uint32_t a, std::uint32_t stored) const override {
        if (a == kIdAddr) return {part_.id};
        if (a < kEprom || a + 1 >= part_.bytes) return {0xFFFF};
        if (a != kCcb0 && !(m.Stored(kCcb0) & 0x40)) return {0xFFFF};
        return {stored};
    }
    bool Write(ParallelMemory& m, SocketPins&, std::uint32_t a, std::uint32_t&) override {
        if (a < kEprom || a + 1 >= part_.bytes) return false;
        return (m.Stored(kCcb0) & 0x80) || a == kCcb0;
    }

private:
    const Mcs96Part& part_;
};

ParallelMemoryKind KindOf(const Mcs96Part& p) {
    ParallelMemoryKind k;
    k.name = p.name;
    k.probe = {48, {kGnd}, {kVcc}};
    k.data.assign(kBus.begin(), kBus.end());
    k.vcc = kVcc;
    k.ground = {kGnd};
    k.vccMinMv = kVccMinMv;
    k.vccMaxMv = kVccMaxMv;
    k.resetWhenUnpowered = true;
    const std::string name = p.name;
    k.limits = {{{kVpp, kVppSwitched}, kVppDamageMv, name + ": VPP above 14 V"},
                {{kVcc}, kVccDamageMv, name + ": VCC above 7 V"}};
    k.damage = PmDamage::Once;
    k.cells = p.bytes;
    k.byteAddress = true;
    k.stuckInCell = true;
    k.addressing = PmAddress::Latched;
    k.levelOutputs = false;
    k.entry = {kReset, {p.md.begin(), p.md.end()}, kSlaveMode};
    k.program = {{kVpp, kVppSwitched}, kVppMinMv, kVppMaxMv};
    // The latch strobe takes address and command; the program/read strobe
    // then moves one word.
    const std::uint32_t command = PmCommand(1);
    k.write = PmWrite::Cycles;
    k.cycles = {
        {p.latch, 0, 0, 0, PmAct::LatchWord, 1},
        {p.strobe, 0, PmCommand(kReadCommand), command, PmAct::Drive},
        {p.strobe, 0, PmCommand(kProgramCommand), command, PmAct::Capture},
        {p.strobe, 1, PmCommand(kReadCommand), command, PmAct::Release},
        {p.strobe, 1, PmCommand(kReadCommand), command, PmAct::Advance, 2, {p.readMode, 0}},
        {p.strobe, 1, PmCommand(kProgramCommand), command, PmAct::Commit},
    };
    k.quirks = [&p] { return std::make_unique<Mcs96Locks>(p); };
    return k;
}

struct Registrars {
    std::vector<ParallelMemoryKind> kinds;
    Registrars() {
        kinds.reserve(std::size(kParts));
        for (const Mcs96Part& p : kParts) RegisterParallelMemory(kinds.emplace_back(KindOf(p)));
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
