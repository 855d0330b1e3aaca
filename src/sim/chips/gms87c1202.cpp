// GMS87C1202 OTP microcontroller in its programming mode. Select line S0
// stays low; on a rising strobe the part latches the bus as the high
// address byte (S1 and S2 low) or the low one (S2 high), drives the
// addressed byte onto the bus while the strobe is high (S1 high, S2 low), or
// with S1 and S2 high takes the bus value and sets its 1 bits in the byte
// when the strobe falls, provided the programming voltage is on. Cells start
// at 00h. The code is F800h-FFFFh; configuration byte i sits at F50h +
// 16 x i, byte 10 bit 2 locking the code, which then reads FFh and takes no
// more programming (the configuration bytes still do); being one-time
// programmable, the part keeps the lock for good. Array: the
// 64 KB address space (only those cells exist). Supply and programming
// windows are the model's own (VDD 5 V, VPP 12.5 V), not a data sheet's.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chips/parallel_memory.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 8> kData{29, 30, 31, 32, 17, 18, 19, 20};
constexpr int kS0 = 22, kS1 = 23, kS2 = 24, kStrobe = 25;
constexpr int kVdd = 15, kVss = 34, kVpp = 21, kPackagePins = 20;
constexpr int kVddMinMv = 4500, kVddMaxMv = 5500, kVddDamageMv = 7000;
constexpr int kVppMinMv = 12000, kVppMaxMv = 13000, kVppDamageMv = 14000;
constexpr std::uint32_t kCodeFirst = 0xF800, kCfgFirst = 0xF50, kCfgLast = 0xFF0;
constexpr std::uint8_t kLockBit = 0x04;

bool IsCfg(std::uint32_t a) { return a >= kCfgFirst && a <= kCfgLast && (a & 0x0F) == 0; }

// Which cells exist, and the code lock.
class Gms87c1202Lock : public PmQuirks {
public:
    PmReadout Read(const ParallelMemory& m, std::uint32_t a, std::uint32_t stored) const override {
        if (a >= kCodeFirst && Locked(m)) return {0xFF};
        return {Exists(a) ? stored : 0x00};
    }
    bool Write(ParallelMemory& m, SocketPins&, std::uint32_t a, std::uint32_t&) override {
        if (a >= kCodeFirst && Locked(m)) return false;
        return Exists(a);
    }

private:
    static bool Exists(std::uint32_t a) { return a >= kCodeFirst || IsCfg(a); }
    static bool Locked(const ParallelMemory& m) { return m.Stored(kCfgFirst + 16 * 10) & kLockBit; }
};

ParallelMemoryKind Kind() {
    constexpr int ofs = 24 - kPackagePins / 2;
    ParallelMemoryKind k;
    k.name = "GMS87C1202";
    k.probe = {kPackagePins, {kVss - ofs}, {kVdd - ofs}};
    k.data.assign(kData.begin(), kData.end());
    k.vcc = kVdd;
    k.ground = {kVss};
    k.vccMinMv = kVddMinMv;
    k.vccMaxMv = kVddMaxMv;
    k.resetWhenUnpowered = true;
    k.limits = {{{kVdd}, kVddDamageMv, "GMS87C1202: VDD above 7 V"},
                {{kVpp}, kVppDamageMv, "GMS87C1202: VPP above 14 V"}};
    k.damage = PmDamage::Once;
    k.cells = 0x10000;
    k.blank = 0x00;
    k.cellKind = PmCells::SetBits;
    k.stuckWraps = false;
    k.addressing = PmAddress::Latched;
    k.levelOutputs = false;
    k.program = {{kVpp}, kVppMinMv, kVppMaxMv};
    // Select code: bit 0 S1, bit 1 S2; S0 stays low for every cycle.
    k.selectLines = {kS1, kS2};
    const PmLevel s0Low{kS0, 0};
    k.write = PmWrite::Cycles;
    k.cycles = {
        {kStrobe, 1, 0, 0, PmAct::Disarm},
        {kStrobe, 1, 0b00, 0b11, PmAct::LatchBits, 8, s0Low},
        {kStrobe, 1, 0b10, 0b11, PmAct::LatchBits, 0, s0Low},
        {kStrobe, 1, 0b01, 0b11, PmAct::Drive, 0, s0Low},
        {kStrobe, 1, 0b11, 0b11, PmAct::Capture, 0, s0Low},
        {kStrobe, 0, 0, 0, PmAct::Release},
        {kStrobe, 0, 0, 0, PmAct::Commit},
    };
    k.quirks = [] { return std::make_unique<Gms87c1202Lock>(); };
    return k;
}

const ParallelMemoryKind kKind = Kind();
const struct Registrar {
    Registrar() { RegisterParallelMemory(kKind); }
} kRegistrar;

}  // namespace
}  // namespace fennick::sim
