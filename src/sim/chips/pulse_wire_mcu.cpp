// 8-pin flash microcontrollers on a single-wire debug pin whose bits are
// pulse widths (the test parts of the pulse-width link; no family named).
// Package pins: 1 reset and programming supply (socket 21), 2 the debug
// line (22), 3 VDD (23), 4 VSS (24). Released from reset with the debug
// line low, the part stays in debug mode and takes commands a byte at a
// time, most significant bit first: C0h writes a byte of the 16-bit address
// space, E0h reads one (the part pulls the line low for a 0 in the receive
// slots that follow).
//
// Registers: 001Fh page, 0200h and 0201h set-up, 0206h/0207h the part's
// identifier, 0210h status (bit 0 set: not protected, taken from bit 0 of
// the lock byte 3FFCh at reset), 0211h flash control (bit 0 PGM, bit 2
// MASS, bit 3 HVEN). With PGM and HVEN set and the programming supply
// (11.5 to 12.5 V) on pin 1, a write to a flash address clears the bits
// that are 0 in the value. MASS, a write to any flash address, then HVEN
// held for at least 100 ms before MASS is cleared erases the whole flash to
// FFh, lock byte included. A protected part reads 00h from its flash and
// takes no program write; the mass erase frees it at the next reset.
//
// The flash is 3800h-3FFFh (2 KB) or 3800h-3BFFh plus the option row at
// 3FC0h-3FFFh (1 KB). Operating range 1.8-5.5 V, damage above 6.0 V on VDD
// or 13.0 V on pin 1; identifiers, limits and timings are this model's own.
#include <cstdint>
#include <memory>
#include <string>

#include "sim/chips/debug_port_target.h"

namespace fennick::sim {
namespace {

constexpr int kPinReset = 21, kPinWire = 22, kPinVdd = 23, kPinGnd = 24;
constexpr int kVddMinMv = 1800, kVddMaxMv = 5500, kVddDamageMv = 6000;
constexpr int kVppMinMv = 11500, kVppMaxMv = 12500, kVppDamageMv = 13000;
constexpr std::uint64_t kMassEraseUs = 100000;

constexpr std::uint16_t kRegPage = 0x001F, kRegSetup0 = 0x0200, kRegSetup1 = 0x0201;
constexpr std::uint16_t kRegIdHigh = 0x0206, kRegIdLow = 0x0207, kRegStatus = 0x0210, kRegControl = 0x0211;
constexpr std::uint16_t kLockByte = 0x3FFC;
constexpr std::uint8_t kPgm = 0x01, kMass = 0x04, kHven = 0x08;
constexpr std::uint32_t kFlashStart = 0x3800, kOptionRow = 0x3FC0, kTop = 0x4000;

struct PulseWirePart {
    const char* name;
    std::uint32_t mainEnd;  // exclusive
    std::uint16_t id;       // 12 bits
};
constexpr PulseWirePart kParts[] = {
    {"WIRE-FLASH-1K", 0x3C00, 0x0811},
    {"WIRE-FLASH-2K", 0x4000, 0x0812},
};

DebugPortKind PulseWireKind(const PulseWirePart& part) {
    DebugPortKind k;
    k.power.supplyPin = kPinVdd;
    k.power.groundPin = kPinGnd;
    k.power.minMv = kVddMinMv;
    k.power.maxMv = kVddMaxMv;
    k.power.damageMv = kVddDamageMv;
    k.power.damage = std::string(part.name) + ": VDD above 6.0 V";
    k.power.vppPin = kPinReset;
    k.power.vppMinMv = kVppMinMv;
    k.power.vppMaxMv = kVppMaxMv;
    k.power.vppDamageMv = kVppDamageMv;
    k.power.vppDamage = std::string(part.name) + ": pin 1 above 13.0 V";
    // The programming supply on the reset pin holds it high.
    k.power.resetPin = kPinReset;
    k.power.vppHoldsResetHigh = true;
    k.power.releasedResetIsHigh = true;
    k.regions = {{.start = 0, .size = kFlashStart, .image = 0, .kind = DebugMemory::Ram},
                 {.start = kFlashStart, .size = part.mainEnd - kFlashStart, .image = kFlashStart},
                 {.start = kOptionRow, .size = kTop - kOptionRow, .image = kOptionRow}};
    if (part.mainEnd == kTop) k.regions.pop_back();  // the option row lies in the main flash
    k.imageSize = kTop;
    k.readLock = {.taken = DebugSecurity::Taken::Reset, .at = kLockByte, .mask = 0x01, .open = 0x01, .reads = 0x00};
    k.stuckBitOnRead = true;
    k.probe = {8, {4}, {3}};
    return k;
}

// The part's registers and its flash control register with the timed mass
// erase.
class PulseWireTarget : public DebugPortTarget {
public:
    explicit PulseWireTarget(const PulseWirePart& part) : DebugPortTarget(PulseWireKind(part)), part_(part) {}

    void DebugReset() override {
        DebugPortTarget::DebugReset();
        control_ = 0;
        page_ = 0;
        eraseLatched_ = false;
        erase_.Clear();
    }

    std::uint8_t Read(SocketPins& s, std::uint32_t a) override {
        const bool wrongId = s.SocketFaults().wrongId;
        switch (a) {
            case kRegPage:
                return page_;
            case kRegSetup0:
                return setup0_;
            case kRegSetup1:
                return setup1_;
            case kRegIdHigh:
                return static_cast<std::uint8_t>(part_.id >> 8);
            case kRegIdLow:
                return static_cast<std::uint8_t>(wrongId ? ~part_.id : part_.id);
            case kRegStatus:
                return ReadProtected() ? 0x00 : 0x01;
            case kRegControl:
                return control_;
            default:
                break;
        }
        return ReadMemory(a, &s.SocketFaults());
    }

    void Write(SocketPins& s, std::uint32_t a, std::uint8_t v) override {
        switch (a) {
            case kRegPage:
                page_ = v;
                return;
            case kRegSetup0:
                setup0_ = v;
                return;
            case kRegSetup1:
                setup1_ = v;
                return;
            case kRegControl:
                Control(s, v);
                return;
            default:
                break;
        }
        if (!Is(a, DebugMemory::Flash)) {
            ProgramCell(a, v, nullptr);  // RAM and ports
            return;
        }
        if (control_ & kMass) {
            eraseLatched_ = true;
            return;
        }
        if ((control_ & (kPgm | kHven)) == (kPgm | kHven) && VppInRange(s)) ProgramCell(a, v, nullptr);
    }

private:
    void Control(SocketPins& s, std::uint8_t v) {
        const bool vppOk = VppInRange(s);
        const bool massHv = (control_ & (kMass | kHven)) == (kMass | kHven);
        if (massHv && !(v & kMass) && erase_.Done(s.NowUs()) && vppOk) EraseAll({DebugMemory::Flash});
        if (!(v & kMass)) {
            eraseLatched_ = false;
            erase_.Clear();
        } else if ((v & kHven) && !(control_ & kHven) && eraseLatched_ && vppOk) {
            erase_.Start(s.NowUs(), kMassEraseUs);
        }
        control_ = v;
    }

    PulseWirePart part_;
    bool eraseLatched_ = false;  // erase armed by a flash write; HVEN held since the timer started
    DebugTimer erase_;
    std::uint8_t control_ = 0, page_ = 0, setup0_ = 0, setup1_ = 0;
};

std::unique_ptr<ChipModel> MakePulseWire(const PulseWirePart& part) {
    return std::make_unique<DebugPortChip>(
        std::make_unique<PulseWireTarget>(part),
        std::make_unique<SlotByteDecoder>(SlotCommands{.resetLowLeaves = true, .wirePin = kPinWire}));
}

const ChipModelRegistrar k1k(kParts[0].name, [] { return MakePulseWire(kParts[0]); });
const ChipModelRegistrar k2k(kParts[1].name, [] { return MakePulseWire(kParts[1]); });

}  // namespace
}  // namespace fennick::sim
