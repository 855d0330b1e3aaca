// SX microcontrollers in their parallel programming mode, seated as the
// 28-pin DIP (the 18- and 20-pin parts on the adapter that leads them to the
// same pins): VDD on package pin 2, VSS on 4, MCLR/VPP on 28, RTCC (strobe)
// on 1, OSC1 (clock) on 27, RA0-RA3 and RB0-RB7 (the 12-bit word, bit 0 on
// RA0) on pins 6 to 17.
//
// With VDD up, VPP rising on MCLR latches the word on the bus as a command.
// Two clocks later the chip works on it; its word counter starts at the FUSE
// word, moves one word at each rising clock, runs through program memory
// and on into the 16 user ID words:
//   001h  the device word appears on the bus when the strobe goes low;
//   002h  FUSEX likewise;
//   003h  the strobe held low programs FUSEX from the bus;
//   004h  the counter's word is on the bus (FUSE at once, then one word a
//         clock);
//   FFEh  the strobe held low programs the counter's word from the bus;
//   010h  VPP held for the erase time sets every word, the IDs and both
//         configuration words to FFFh.
// Programming only clears bits. FUSE bit 3 (CP) cleared protects the code:
// while it is 0 program memory reads as 000h and takes no programming; the
// device word, both configuration words and the user IDs stay readable, and
// only the erase frees the part (it sets CP again). The value a protected
// word reads as is the model's. The supply and VPP windows and the times are
// the model's, not taken from a data sheet; the device words are stand-ins
// that the device rows carry as unconfirmed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct SxPart {
    const char* name;
    std::uint32_t words;
    std::uint16_t deviceWord;
};

constexpr SxPart kParts[] = {
    {"SX18AC", 2048, 0x0A8},
    {"SX20AC", 2048, 0x0A9},
    {"SX28AC", 2048, 0x0AA},
};

constexpr int kPins = 28;
constexpr int Pin(int packagePin) { return packagePin + 24 - kPins / 2; }
constexpr int kVdd = Pin(2), kVss = Pin(4), kMclr = Pin(28), kStrobe = Pin(1), kClock = Pin(27);
constexpr int kData0 = Pin(6);
constexpr int kBits = 12;
constexpr std::uint16_t kMask = 0xFFF;

constexpr int kVddMinMv = 4500, kVddMaxMv = 5500, kVddDamageMv = 7000;
constexpr int kVppMinMv = 11500, kVppMaxMv = 13500, kVppDamageMv = 14000;
constexpr std::uint64_t kProgramUs = 50;      // strobe low time a word needs
constexpr std::uint64_t kEraseUs = 200'000;   // VPP time of the erase
constexpr int kGapClocks = 2;
constexpr std::uint32_t kIdWords = 16;
constexpr std::uint16_t kCodeProtect = 1u << 3;  // FUSE bit: 0 = code protected

class SxChip : public ChipModel {
public:
    explicit SxChip(const SxPart& part) : part_(part), array_(part.words * 2, 0xFF) { ids_.fill(kMask); }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {4}, {2}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kVdd), vpp = s.Millivolts(kMclr);
        if (vdd > kVddDamageMv) s.Damage("SX: VDD above 7 V");
        if (vpp > kVppDamageMv) s.Damage("SX: VPP above 14 V");
        const bool powered = s.Millivolts(kVss) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            Release(s);
            state_ = State::Off;
            lastClock_ = lastStrobe_ = -1;
            return;
        }
        const bool vppOn = vpp >= kVppMinMv && vpp <= kVppMaxMv;
        if (vppOn && state_ == State::Off) Command(s);
        if (!vppOn && state_ != State::Off) {
            if (state_ == State::Working && cmd_ == 0x010 && s.NowUs() - since_ >= kEraseUs) Erase();
            Release(s);
            state_ = State::Off;
        }
        const int clock = s.DrivenLevel(kClock), strobe = s.DrivenLevel(kStrobe);
        if (state_ != State::Off) {
            if (clock == 1 && lastClock_ == 0) Clock(s);
            if (strobe == 0 && lastStrobe_ == 1) StrobeLow(s);
            if (strobe == 1 && lastStrobe_ == 0) StrobeHigh(s);
        }
        lastClock_ = clock;
        lastStrobe_ = strobe;
    }

private:
    enum class State { Off, Gap, Working };

    std::uint16_t Bus(const SocketPins& s) const {
        std::uint16_t v = 0;
        for (int i = 0; i < kBits; ++i)
            if (s.DrivenLevel(kData0 + i) == 1) v = static_cast<std::uint16_t>(v | 1u << i);
        return v;
    }
    bool BusDriven(const SocketPins& s) const {
        for (int i = 0; i < kBits; ++i)
            if (s.DrivenLevel(kData0 + i) < 0) return false;
        return true;
    }
    void Show(SocketPins& s, std::uint16_t v) {
        for (int i = 0; i < kBits; ++i) s.Drive(kData0 + i, (v >> i) & 1);
        driving_ = true;
    }
    void Release(SocketPins& s) {
        if (!driving_) return;
        for (int i = 0; i < kBits; ++i) s.Drive(kData0 + i, -1);
        driving_ = false;
    }

    void Command(SocketPins& s) {
        cmd_ = BusDriven(s) ? Bus(s) : 0;
        state_ = State::Gap;
        gap_ = 0;
        index_ = -1;
        since_ = s.NowUs();
    }

    bool Protected() const { return (fuse_ & kCodeProtect) == 0; }

    // Counter positions: -1 FUSE, then program words, then the IDs.
    std::uint16_t WordAt(long i, const Faults& f) const {
        if (i < 0) return fuse_;
        const auto a = static_cast<std::uint32_t>(i);
        if (a < part_.words) {
            if (Protected()) return 0;
            auto w = static_cast<std::uint16_t>(array_[2 * a] | array_[2 * a + 1] << 8);
            if (f.stuckBitMask && a == f.stuckBitAddr % part_.words) w = static_cast<std::uint16_t>(w | f.stuckBitMask);
            return static_cast<std::uint16_t>(w & kMask);
        }
        if (a < part_.words + kIdWords) return ids_[a - part_.words];
        return kMask;
    }
    void Program(long i, std::uint16_t v) {
        if (i < 0) {
            fuse_ &= v;
            return;
        }
        const auto a = static_cast<std::uint32_t>(i);
        if (a < part_.words) {
            if (Protected()) return;
            const auto w = static_cast<std::uint16_t>((array_[2 * a] | array_[2 * a + 1] << 8) & (v | ~kMask));
            array_[2 * a] = static_cast<std::uint8_t>(w);
            array_[2 * a + 1] = static_cast<std::uint8_t>((w >> 8) & 0x0F);
        } else if (a < part_.words + kIdWords) {
            ids_[a - part_.words] &= v;
        }
    }
    void Erase() {
        for (std::uint32_t a = 0; a < part_.words; ++a) {
            array_[2 * a] = 0xFF;
            array_[2 * a + 1] = 0x0F;
        }
        ids_.fill(kMask);
        fuse_ = fuseX_ = kMask;
    }

    void Clock(SocketPins& s) {
        if (state_ == State::Gap) {
            if (++gap_ < kGapClocks) return;
            state_ = State::Working;
            since_ = s.NowUs();
            if (cmd_ == 0x004) Show(s, WordAt(index_, s.SocketFaults()));
            return;
        }
        ++index_;
        if (cmd_ == 0x004) Show(s, WordAt(index_, s.SocketFaults()));
    }

    void StrobeLow(SocketPins& s) {
        if (state_ != State::Working) return;
        if (cmd_ == 0x001) Show(s, static_cast<std::uint16_t>(s.SocketFaults().wrongId ? part_.deviceWord ^ 0x5A : part_.deviceWord));
        if (cmd_ == 0x002) Show(s, fuseX_);
        if (cmd_ == 0xFFE || cmd_ == 0x003) {
            latched_ = BusDriven(s) ? std::optional<std::uint16_t>(Bus(s)) : std::nullopt;
            strobeSince_ = s.NowUs();
        }
    }

    void StrobeHigh(SocketPins& s) {
        if (state_ != State::Working || !latched_) return;
        if (s.NowUs() - strobeSince_ >= kProgramUs) {
            if (cmd_ == 0x003)
                fuseX_ &= *latched_;
            else
                Program(index_, *latched_);
        }
        latched_.reset();
    }

    const SxPart& part_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint16_t, kIdWords> ids_{};
    std::uint16_t fuse_ = kMask, fuseX_ = kMask;
    State state_ = State::Off;
    std::uint16_t cmd_ = 0;
    int gap_ = 0;
    long index_ = -1;
    std::uint64_t since_ = 0, strobeSince_ = 0;
    std::optional<std::uint16_t> latched_;
    bool driving_ = false;
    int lastClock_ = -1, lastStrobe_ = -1;
};

struct Registrars {
    Registrars() {
        for (const SxPart& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<SxChip>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
