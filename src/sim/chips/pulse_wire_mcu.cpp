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
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/debug_wire_chip.h"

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

class PulseWireMcu : public ChipModel, public DebugWireChip {
public:
    explicit PulseWireMcu(const PulseWirePart& part) : part_(part), array_(kTop, 0x00) {
        for (std::uint32_t a = kFlashStart; a < kTop; ++a)
            if (IsFlash(a)) array_[a] = 0xFF;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {8, {4}, {3}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kPinVdd);
        if (!damaged_ && (vdd > kVddDamageMv || s.Millivolts(kPinReset) > kVppDamageMv)) {
            damaged_ = true;
            s.Damage(std::string(part_.name) + (vdd > kVddDamageMv ? ": VDD above 6.0 V" : ": pin 1 above 13.0 V"));
        }
        const bool powered = s.Millivolts(kPinGnd) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered) {
            on_ = debug_ = false;
            lastReset_ = -1;
            return;
        }
        on_ = true;
        const int vpp = s.Millivolts(kPinReset);
        vppOk_ = vpp >= kVppMinMv && vpp <= kVppMaxMv;
        // The programming supply on the reset pin holds it high.
        const int reset = vpp > vdd ? 1 : s.DrivenLevel(kPinReset) == 0 ? 0 : 1;
        if (reset == 1 && lastReset_ == 0) Reset(s.DrivenLevel(kPinWire) == 0);
        if (reset == 0) debug_ = false;
        lastReset_ = reset;
        now_ = s.NowUs();
    }

    int WireSlot(SocketPins& s, std::span<const int> routed, int hostBit) override {
        if (!on_ || !debug_ || std::find(routed.begin(), routed.end(), kPinWire) == routed.end()) return hostBit;
        now_ = s.NowUs();
        faults_ = &s.SocketFaults();
        if (!out_.empty()) {
            const int bit = (out_.front() >> outBit_) & 1;
            if (outBit_-- == 0) {
                out_.erase(out_.begin());
                outBit_ = 7;
            }
            return hostBit & bit;
        }
        byte_ = static_cast<std::uint8_t>((byte_ << 1) | hostBit);
        if (++bits_ == 8) {
            bits_ = 0;
            Byte(byte_);
        }
        return hostBit;
    }

private:
    bool IsFlash(std::uint32_t a) const {
        return (a >= kFlashStart && a < part_.mainEnd) || (a >= kOptionRow && a < kTop);
    }

    void Reset(bool debugMode) {
        debug_ = debugMode;
        unprotected_ = (array_[kLockByte] & 1) != 0;
        control_ = 0;
        page_ = 0;
        cmd_.clear();
        out_.clear();
        bits_ = 0;
        outBit_ = 7;
        eraseLatched_ = eraseTimed_ = false;
    }

    void Byte(std::uint8_t b) {
        cmd_.push_back(b);
        if (cmd_[0] == 0xC0 && cmd_.size() == 4) {
            Write(static_cast<std::uint16_t>((cmd_[1] << 8) | cmd_[2]), cmd_[3]);
            cmd_.clear();
        } else if (cmd_[0] == 0xE0 && cmd_.size() == 3) {
            out_.push_back(Read(static_cast<std::uint16_t>((cmd_[1] << 8) | cmd_[2])));
            outBit_ = 7;
            cmd_.clear();
        } else if (cmd_[0] != 0xC0 && cmd_[0] != 0xE0) {
            cmd_.clear();  // no other command
        }
    }

    std::uint8_t Read(std::uint16_t a) const {
        const bool wrongId = faults_ && faults_->wrongId;
        switch (a) {
            case kRegPage: return page_;
            case kRegSetup0: return setup0_;
            case kRegSetup1: return setup1_;
            case kRegIdHigh: return static_cast<std::uint8_t>(part_.id >> 8);
            case kRegIdLow: return static_cast<std::uint8_t>(wrongId ? ~part_.id : part_.id);
            case kRegStatus: return unprotected_ ? 0x01 : 0x00;
            case kRegControl: return control_;
            default: break;
        }
        if (a >= kTop) return 0x00;
        if (!IsFlash(a)) return array_[a];
        if (!unprotected_) return 0x00;
        std::uint8_t v = array_[a];
        if (faults_ && faults_->stuckBitMask && faults_->stuckBitAddr == a) v |= faults_->stuckBitMask;
        return v;
    }

    void Write(std::uint16_t a, std::uint8_t v) {
        switch (a) {
            case kRegPage: page_ = v; return;
            case kRegSetup0: setup0_ = v; return;
            case kRegSetup1: setup1_ = v; return;
            case kRegControl: Control(v); return;
            default: break;
        }
        if (a >= kTop || !IsFlash(a)) {
            if (a < kTop && a < kFlashStart) array_[a] = v;  // RAM and ports
            return;
        }
        if (control_ & kMass) {
            eraseLatched_ = true;
            return;
        }
        if ((control_ & (kPgm | kHven)) == (kPgm | kHven) && vppOk_ && unprotected_) array_[a] &= v;
    }

    void Control(std::uint8_t v) {
        const bool massHv = (control_ & (kMass | kHven)) == (kMass | kHven);
        if (massHv && !(v & kMass) && eraseTimed_ && vppOk_ && now_ - eraseFrom_ >= kMassEraseUs) {
            for (std::uint32_t x = kFlashStart; x < kTop; ++x)
                if (IsFlash(x)) array_[x] = 0xFF;
        }
        if (!(v & kMass)) {
            eraseLatched_ = eraseTimed_ = false;
        } else if ((v & kHven) && !(control_ & kHven) && eraseLatched_ && vppOk_) {
            eraseTimed_ = true;
            eraseFrom_ = now_;
        }
        control_ = v;
    }

    PulseWirePart part_;
    std::vector<std::uint8_t> array_;
    const Faults* faults_ = nullptr;
    bool on_ = false, debug_ = false, damaged_ = false, vppOk_ = false, unprotected_ = true;
    bool eraseLatched_ = false, eraseTimed_ = false;  // erase armed by a flash write; HVEN since eraseFrom_
    int lastReset_ = -1;
    std::uint8_t control_ = 0, page_ = 0, setup0_ = 0, setup1_ = 0, byte_ = 0;
    int bits_ = 0, outBit_ = 7;
    std::uint64_t now_ = 0, eraseFrom_ = 0;
    std::vector<std::uint8_t> cmd_, out_;
};

const ChipModelRegistrar k1k(kParts[0].name, [] { return std::make_unique<PulseWireMcu>(kParts[0]); });
const ChipModelRegistrar k2k(kParts[1].name, [] { return std::make_unique<PulseWireMcu>(kParts[1]); });

}  // namespace
}  // namespace fennick::sim
