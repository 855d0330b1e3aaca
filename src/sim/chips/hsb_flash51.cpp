#include "sim/chips/hsb_flash51.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;

constexpr int kPlccAdapter = 151;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kLongPulseUs = 1000;  // a pulse this long programs or erases
constexpr std::uint64_t kBusyUs = 2000;
constexpr std::uint8_t kLockBits = 0x07;
constexpr std::uint8_t kLb0 = 0x01;  // level 2: no further programming

// Mode codes: bit 0 P3.7, 1 P3.6, 2 P2.7, 3 P2.6, 4 P3.3.
enum Code : std::uint32_t {
    kEntry = 28,
    kUnlock = 10,
    kLeave = 26,
    kSignature = 20,
    kRowRead = 4,
    kHsbRead = 21,
    kCodeRead = 23,
    kLoad = 5,
    kCodeProgram = 7,
    kRowProgram = 13,
    kHsbLoad = 12,
    kHsbProgram = 29,
    kHsbOsc = 30,
    kErasePrep = 2,
    kErase = 8,
};
constexpr std::uint32_t kReadStrobeBit = 0x04;  // P2.7

struct Pins {
    std::array<int, 16> address;
    std::array<int, 8> data;
    std::array<int, 5> mode;
    int strobe, rst, psen, ea, vcc, gnd, select, ready;
};

template <int (*Q)(L)>
constexpr Pins PinsOf() {
    return {{Q(L::P1_0), Q(L::P1_1), Q(L::P1_2), Q(L::P1_3), Q(L::P1_4), Q(L::P1_5), Q(L::P1_6), Q(L::P1_7), Q(L::P2_0),
             Q(L::P2_1), Q(L::P2_2), Q(L::P2_3), Q(L::P2_4), Q(L::P2_5), Q(L::P3_4), Q(L::P3_5)},
            {Q(L::P0_0), Q(L::P0_1), Q(L::P0_2), Q(L::P0_3), Q(L::P0_4), Q(L::P0_5), Q(L::P0_6), Q(L::P0_7)},
            {Q(L::P3_7), Q(L::P3_6), Q(L::P2_7), Q(L::P2_6), Q(L::P3_3)},
            Q(L::Ale),
            Q(L::Rst),
            Q(L::Psen),
            Q(L::Ea),
            Q(L::Vcc),
            Q(L::Vss),
            Q(L::P3_0),
            Q(L::P3_2)};
}
constexpr Pins kDip = PinsOf<Mcs51Dip40>();
constexpr Pins kPlcc = PinsOf<Mcs51Plcc44>();
// The T89C51CC01 in PLCC44, socket pins of its programming map: P1 (A0-A7)
// on 5-12, P2.0-P2.5 (A8-A13) on 31 down to 26, P3.4 and P3.5 (A14, A15) on
// 18 and 19, P0 on 32-39, the mode lines P3.7 21, P3.6 20, P2.7 24, P2.6 25,
// P3.3 17; ALE/PROG 41, RST 46, PSEN 40, EA 13, P3.0 14, P3.2 16; VCC on 44
// and VSS on 45 (the package row's supply pins).
constexpr Pins kCc01{{5, 6, 7, 8, 9, 10, 11, 12, 31, 30, 29, 28, 27, 26, 18, 19},
                     {32, 33, 34, 35, 36, 37, 38, 39},
                     {21, 20, 24, 25, 17},
                     41,
                     46,
                     40,
                     13,
                     44,
                     45,
                     14,
                     16};

class HsbFlashChip : public ChipModel, public HsbFlashState {
public:
    explicit HsbFlashChip(const HsbFlashPart& part)
        : part_(part),
          array_(part.bytes, 0xFF),
          row_(part.page, 0xFF),
          latch_(part.page, -1),
          eeprom_(part.eepromBytes, 0xFF),
          dataArea_(part.areaBytes, 0xFF),
          bootArea_(part.areaBytes, 0xFF),
          hsb_(part.hsb) {
        // As shipped: the extra row holds the copies of the signature and
        // of the HSB, its other bytes are erased.
        Put(0x30, part.signature[0]);
        Put(0x31, part.signature[1]);
        Put(0x60, part.signature[2]);
        Put(0x61, part.signature[3]);
        Put(4, part.hsb);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    // The CC01's supply pins 44 and 45 are pins 42 and 43 in the probes'
    // 44-pin numbering (pin n on socket pin n + 2).
    ProbePins Probe() const override { return part_.cc01Pins ? ProbePins{44, {43}, {42}} : ProbePins{40, {20}, {40}}; }
    bool SeatOn(int adapter) override {
        pins_ = part_.cc01Pins ? kCc01 : adapter == kPlccAdapter ? kPlcc : kDip;
        return true;
    }

    std::uint8_t Hsb() const override { return hsb_; }
    std::uint8_t Row(std::uint32_t i) const override { return i < row_.size() ? row_[i] : 0xFF; }
    void SetRow(std::uint32_t i, std::uint8_t v) override { Put(i, v); }
    void SetHsb(std::uint8_t v) override { hsb_ = v; }
    void SetSignature(std::size_t i, std::uint8_t v) override {
        if (i < part_.signature.size()) part_.signature[i] = v;
    }
    std::uint8_t Eeprom(std::uint32_t i) const override { return i < eeprom_.size() ? eeprom_[i] : 0xFF; }
    std::uint8_t Area(bool data, std::uint32_t i) const override {
        const auto& area = data ? dataArea_ : bootArea_;
        return i < area.size() ? area[i] : 0xFF;
    }

    void PinsChanged(SocketPins& s) override {
        if (s.Millivolts(pins_.vcc) > 7000 && !damaged_) {
            damaged_ = true;
            s.Damage("HSB flash 8051: VCC above its absolute maximum");
        }
        if (!Powered(s) || Level(s, pins_.rst) != 1 || Level(s, pins_.psen) != 0 || Level(s, pins_.ea) != 1) {
            Release(s);
            if (!Powered(s)) {
                entered_ = unlocked_ = false;
                step_ = 0;
            }
            lastStrobe_ = -1;
            return;
        }
        const int strobe = Level(s, pins_.strobe);
        if (lastStrobe_ == 1 && strobe == 0) {
            pulseStart_ = s.NowUs();
            pulseCode_ = ModeCode(s);
            pulseAddr_ = Address(s);
            pulseData_ = DataIn(s);
            pulseSelect_ = Level(s, pins_.select);
        } else if (lastStrobe_ == 0 && strobe == 1) {
            Pulse(s, s.NowUs() - pulseStart_);
        }
        lastStrobe_ = strobe;
        if (part_.ready) s.Drive(pins_.ready, s.NowUs() < busyUntil_ ? 0 : 1);
        Outputs(s);
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l == 1 && s.GroundSwitched(pin)) return 0;
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 || s.Millivolts(pin) < 0 ? 1 : 0;
    }
    bool Powered(SocketPins& s) const {
        const int vcc = s.Millivolts(pins_.vcc);
        return s.Millivolts(pins_.gnd) == 0 && vcc >= 4000 && vcc <= 6500;
    }
    template <std::size_t N>
    static std::uint32_t Lines(SocketPins& s, const std::array<int, N>& pins) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < N; ++i) v |= static_cast<std::uint32_t>(Level(s, pins[i])) << i;
        return v;
    }
    std::uint32_t ModeCode(SocketPins& s) const { return Lines(s, pins_.mode); }
    std::uint32_t Address(SocketPins& s) const { return Lines(s, pins_.address); }
    std::uint8_t DataIn(SocketPins& s) const { return static_cast<std::uint8_t>(Lines(s, pins_.data)); }
    void Put(std::uint32_t i, std::uint8_t v) {
        if (i < row_.size()) row_[i] = v;
    }
    bool Locked(std::uint8_t bits) const { return (~hsb_ & bits) != 0; }

    void Pulse(SocketPins& s, std::uint64_t widthUs) {
        const std::uint8_t d = pulseData_;
        const std::uint32_t a = pulseAddr_;
        const bool longPulse = widthUs >= kLongPulseUs;
        switch (pulseCode_) {
            case kEntry:
                // 69h then 96h.
                step_ = d == 0x69 ? 1 : (step_ == 1 && d == 0x96) ? 2 : 0;
                if (step_ == 2) entered_ = true;
                return;
            case kUnlock:
                if (!entered_ && part_.entryCode) return;
                unlockStep_ = d == 0x55 ? 1 : (unlockStep_ == 1 && d == 0xAA) ? 2 : 0;
                if (unlockStep_ == 2) unlocked_ = true;
                return;
            case kLeave:
                unlocked_ = false;
                unlockStep_ = 0;
                return;
            default:
                break;
        }
        if (!unlocked_ || s.NowUs() < busyUntil_) return;
        bool busy = false;
        switch (pulseCode_) {
            case kLoad:
                latch_[a % part_.page] = d;
                latchBase_ = a - a % part_.page;
                break;
            case kHsbProgram:
                if (longPulse) {
                    if (hsbLatch_ >= 0) ProgramHsb(static_cast<std::uint8_t>(hsbLatch_));
                    hsbLatch_ = -1;
                    busy = true;
                } else {
                    // Some parts load the extra row's page here.
                    latch_[a % part_.page] = d;
                    latchBase_ = 0;
                }
                break;
            case kCodeProgram:
                busy = true;
                if (pulseSelect_ == 0 && !eeprom_.empty()) {
                    if (s.SocketFaults().chipNeverReady) break;
                    eeprom_[a % eeprom_.size()] = d;
                    break;
                }
                if (pulseSelect_ == 0 && part_.areaBytes) {
                    if (!Locked(kLockBits)) {
                        auto& area = AreaAt(latchBase_);
                        for (std::uint32_t i = 0; i < part_.page; ++i)
                            if (latch_[i] >= 0) area[(latchBase_ + i) % part_.areaBytes] = static_cast<std::uint8_t>(latch_[i]);
                    }
                    Clear();
                    break;
                }
                // Every level above the first stops code programming.
                if (!Locked(kLockBits)) {
                    for (std::uint32_t i = 0; i < part_.page; ++i)
                        if (latch_[i] >= 0)
                            array_[(latchBase_ + i) % part_.bytes] = static_cast<std::uint8_t>(latch_[i]);
                }
                Clear();
                break;
            case kRowProgram:
                busy = true;
                for (std::uint32_t i = 0; i < part_.page; ++i)
                    if (latch_[i] >= 0) row_[i] = static_cast<std::uint8_t>(latch_[i]);
                Clear();
                break;
            case kHsbLoad:
                if (longPulse) {
                    ProgramHsb(d);
                    busy = true;
                } else {
                    hsbLatch_ = d;
                }
                break;
            case kHsbOsc:
                hsb_ |= 0x20;
                break;
            case kErasePrep:
                latch_[a % part_.page] = d;
                break;
            case kErase:
                if (!longPulse) break;
                busy = true;
                if (pulseSelect_ == 0 && !eeprom_.empty()) {
                    std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
                } else if (pulseSelect_ == 0 && part_.areaBytes) {
                    std::fill(dataArea_.begin(), dataArea_.end(), 0xFF);
                    std::fill(bootArea_.begin(), bootArea_.end(), 0xFF);
                } else {
                    std::fill(array_.begin(), array_.end(), 0xFF);
                    std::fill(row_.begin(), row_.end(), 0xFF);
                    hsb_ |= kLockBits;
                }
                Clear();
                break;
            default:
                break;
        }
        if (busy && part_.ready)
            busyUntil_ = s.SocketFaults().chipNeverReady ? kNever : s.NowUs() + (longPulse ? 0 : kBusyUs);
    }
    // The area that an address with P3.0 low reaches: A15 high the data area.
    static constexpr std::uint32_t kA15 = 0x8000;
    std::vector<std::uint8_t>& AreaAt(std::uint32_t a) { return (a & kA15) ? dataArea_ : bootArea_; }
    const std::vector<std::uint8_t>& AreaAt(std::uint32_t a) const { return (a & kA15) ? dataArea_ : bootArea_; }
    void ProgramHsb(std::uint8_t v) {
        // Lock bits only go to programmed; the configuration bits follow.
        hsb_ = static_cast<std::uint8_t>((v & ~kLockBits) | (hsb_ & v & kLockBits));
    }
    void Clear() { std::fill(latch_.begin(), latch_.end(), -1); }

    void Outputs(SocketPins& s) {
        if (Level(s, pins_.strobe) == 0 || Level(s, pins_.mode[2]) != 0) {
            ReleaseData(s);
            return;
        }
        const int v = ReadValue(s, ModeCode(s) | kReadStrobeBit, Address(s));
        if (v < 0) {
            ReleaseData(s);
            return;
        }
        for (std::size_t i = 0; i < pins_.data.size(); ++i) s.Drive(pins_.data[i], (v >> i) & 1);
    }
    int ReadValue(SocketPins& s, std::uint32_t code, std::uint32_t a) const {
        switch (code) {
            case kSignature:
                if (part_.sigReadsRow) return row_[a % part_.page];
                switch (a & 0xFF) {
                    case 0x30:
                        return s.SocketFaults().wrongId ? part_.signature[0] ^ 1 : part_.signature[0];
                    case 0x31:
                        return part_.signature[1];
                    case 0x60:
                        return part_.signature[2];
                    case 0x61:
                        return part_.signature[3];
                    default:
                        return 0xFF;
                }
            case kRowRead:
                return row_[a % part_.page];
            case kHsbRead:
                return hsb_;
            case kCodeRead: {
                if (Level(s, pins_.select) == 0 && !eeprom_.empty()) return eeprom_[a % eeprom_.size()];
                if (Locked(kLockBits & ~kLb0)) return -1;
                if (Level(s, pins_.select) == 0 && part_.areaBytes) return AreaAt(a)[a % part_.areaBytes];
                const std::uint32_t at = a % part_.bytes;
                std::uint8_t v = array_[at];
                const auto& f = s.SocketFaults();
                if (f.stuckBitMask && at == f.stuckBitAddr % part_.bytes) v |= f.stuckBitMask;
                return v;
            }
            default:
                return -1;
        }
    }
    void ReleaseData(SocketPins& s) {
        for (int p : pins_.data) s.Drive(p, -1);
    }
    void Release(SocketPins& s) {
        ReleaseData(s);
        if (part_.ready) s.Drive(pins_.ready, -1);
    }

    HsbFlashPart part_;
    Pins pins_ = part_.cc01Pins ? kCc01 : kDip;
    std::vector<std::uint8_t> array_, row_;
    std::vector<int> latch_;
    std::vector<std::uint8_t> eeprom_, dataArea_, bootArea_;
    std::uint32_t latchBase_ = 0;
    std::uint8_t hsb_;
    int hsbLatch_ = -1;
    bool entered_ = false, unlocked_ = false, damaged_ = false;
    int step_ = 0, unlockStep_ = 0;
    int lastStrobe_ = -1;
    std::uint64_t pulseStart_ = 0, busyUntil_ = 0;
    std::uint32_t pulseCode_ = 0, pulseAddr_ = 0;
    std::uint8_t pulseData_ = 0;
    int pulseSelect_ = 1;
};

}  // namespace

void RegisterHsbFlashPart(const char* prefix, const HsbFlashPart& part) {
    RegisterChipModel(prefix, [part] { return std::make_unique<HsbFlashChip>(part); });
}

// The parts. Their signature bytes are stand-ins (the device rows carry
// the same values, marked unconfirmed).
namespace {
constexpr std::array<std::uint8_t, 4> kSigRc2{0x58, 0xD7, 0xF7, 0xFF};
constexpr std::array<std::uint8_t, 4> kSigRb2{0x58, 0xD7, 0xF7, 0xFB};
constexpr std::array<std::uint8_t, 4> kSigIc2{0x58, 0xD7, 0xF7, 0xFE};
constexpr std::array<std::uint8_t, 4> kSigRd2{0x58, 0xD7, 0xEC, 0xEF};
constexpr std::array<std::uint8_t, 4> kSigCc01{0x58, 0xD7, 0xFF, 0xFF};
// Shipped with BLJB programmed (0) and the X2 bit set, no lock bits.
constexpr std::uint8_t kShippedHsb = 0xBF;
const HsbFlashRegistrar kRegT89c51rb2("T89C51RB2", {0x4000, kSigRb2, kShippedHsb});
const HsbFlashRegistrar kRegT89c51rc2("T89C51RC2", {0x8000, kSigRc2, kShippedHsb});
const HsbFlashRegistrar kRegT89c51ic2("T89C51IC2", {0x8000, kSigIc2, kShippedHsb});
const HsbFlashRegistrar kRegAt89c51rc2("AT89C51RC2", {0x8000, kSigRc2, kShippedHsb});
// The RD2 part: no entry code, the extra row through the signature code,
// ready on P3.2.
const HsbFlashRegistrar kRegT89c51rd2("T89C51RD2", {0x10000, kSigRd2, 0xFF, 128, false, true, true});
// The CC01 kind: as the RD2 part (no entry code, the extra row through the
// signature code, ready on P3.2) in 32 KB on its own 44-pin map, with the
// 2 KB data and boot areas.
const HsbFlashRegistrar kRegT89c51cc01("T89C51CC01",
                                       {0x8000, kSigCc01, 0xFF, 128, false, true, true, 0, 0x800, true});
// The xD2 parts, with the 2 KB data EEPROM of the ED2 and ID2.
const HsbFlashRegistrar kRegAt89c51rd2("AT89C51RD2", {0x10000, kSigRd2, kShippedHsb, 128});
const HsbFlashRegistrar kRegAt89c51ed2("AT89C51ED2", {0x10000, kSigRd2, kShippedHsb, 128, true, false, false, 0x800});
const HsbFlashRegistrar kRegAt89c51id2("AT89C51ID2", {0x10000, kSigRd2, kShippedHsb, 128, true, false, false, 0x800});
}  // namespace

}  // namespace fennick::sim
