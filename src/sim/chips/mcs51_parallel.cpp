// 8051-family microcontrollers in their parallel programming mode, 40-pin DIP
// (package pin n on socket pin n + 4). Two kinds, as their data sheets give
// them; a row gives the size, signature, encryption table and levels:
// - the EPROM kind (87C51): RST high and PSEN low select the mode; P2.7,
//   P2.6, P3.3, P3.6 and P3.7 give the mode code; a low pulse on ALE/PROG
//   with EA/VPP at the programming voltage programs the code byte, a byte of
//   the encryption table or a lock bit (bits go from 1 to 0 only, no erase).
//   Code is read with P2.7 low in the verify code and comes out as
//   NOT(byte XOR key), the key being the table byte at address mod its size
//   (an unprogrammed key passes the byte through). Lock bit 1 stops further
//   programming, lock bit 2 the verify as well;
// - the flash kind (AT89C51): the mode code on P2.6, P3.3, P3.6 and P3.7, a
//   10 us ALE/PROG pulse writes the byte and RDY/BSY (P3.4) is low while it
//   programs; a 10 ms pulse in the erase code clears the array and the lock
//   bits. The 12 V part (third signature byte FFh) takes a pulse only with
//   EA/VPP at 12 V.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

enum class Kind { Eprom, Flash };

struct Mcs51Row {
    const char* prefix;
    Kind kind;
    std::uint32_t bytes;
    std::array<std::uint8_t, 3> signature;  // 30h, 31h, 32h
    int encSize;                            // encryption table bytes (EPROM kind)
    int vppMinMv, vppMaxMv;                 // programming window of EA/VPP
    std::uint32_t byteWriteUs;              // flash kind: RDY/BSY low this long
};

// Socket pins (DIP40 + 4).
constexpr std::array<int, 8> kP1{5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::array<int, 8> kP0{43, 42, 41, 40, 39, 38, 37, 36};  // P0.0..P0.7
constexpr std::array<int, 6> kP2Low{25, 26, 27, 28, 29, 30};       // P2.0..P2.5
constexpr int kRst = 13, kP30 = 14, kP33 = 17, kP34 = 18, kP35 = 19, kP36 = 20, kP37 = 21, kGnd = 24, kP26 = 31,
              kP27 = 32, kPsen = 33, kAle = 34, kEa = 35, kVcc = 44;
constexpr int kVccMinMv = 4000, kVccMaxMv = 6500, kVccAbsMaxMv = 7000;
// Programming and erasing need VCC at 5 V +-10%: a pulse outside it changes nothing.
constexpr int kVccProgMinMv = 4500, kVccProgMaxMv = 5500;
constexpr std::uint32_t kEraseMinUs = 10000;

class Mcs51Parallel : public ChipModel {
public:
    explicit Mcs51Parallel(const Mcs51Row& row) : row_(row), array_(row.bytes, 0xFF), enc_(row.encSize, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {40, {20}, {40}}; }

    void PinsChanged(SocketPins& s) override {
        Voltages(s);
        const int vcc = s.Millivolts(kVcc);
        const bool powered = s.Millivolts(kGnd) == 0 && vcc >= kVccMinMv && vcc <= kVccMaxMv;
        if (!powered || Level(s, kRst) != 1 || Level(s, kPsen) != 0) {
            Release(s);
            lastAle_ = 1;
            return;
        }
        const int ale = Level(s, kAle);
        if (ale == 0 && lastAle_ == 1) {
            aleFellUs_ = s.NowUs();
            pulseMode_ = ModeCode(s);
            pulseP27_ = Level(s, kP27);
            pulseAddr_ = Address(s);
            pulseData_ = DataIn(s);
            pulseVpp_ = s.Millivolts(kEa) >= row_.vppMinMv;
        } else if (ale == 1 && lastAle_ == 0) {
            Pulse(s, s.NowUs() - aleFellUs_);
        }
        lastAle_ = ale;
        if (row_.kind == Kind::Flash) s.Drive(kP34, s.NowUs() < busyUntil_ ? 0 : 1);
        Outputs(s);
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 || s.Millivolts(pin) < 0 ? 1 : 0;
    }
    void Voltages(SocketPins& s) {
        if (s.Millivolts(kVcc) > kVccAbsMaxMv && !vccDamage_) {
            vccDamage_ = true;
            s.Damage(std::string(row_.prefix) + ": VCC above its absolute maximum");
        }
        if (s.Millivolts(kEa) > row_.vppMaxMv && !vppDamage_) {
            vppDamage_ = true;
            s.Damage(std::string(row_.prefix) + ": EA/VPP above its programming maximum");
        }
    }

    // The mode code: EPROM kind P2.7, P2.6, P3.3, P3.6, P3.7 (bit 4 to 0);
    // flash kind P3.7, P3.6, P3.3, P2.6 (bit 3 to 0).
    int ModeCode(SocketPins& s) const {
        if (row_.kind == Kind::Eprom)
            return Level(s, kP27) << 4 | Level(s, kP26) << 3 | Level(s, kP33) << 2 | Level(s, kP36) << 1 |
                   Level(s, kP37);
        return Level(s, kP37) << 3 | Level(s, kP36) << 2 | Level(s, kP33) << 1 | Level(s, kP26);
    }
    std::uint32_t Address(SocketPins& s) const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < kP1.size(); ++i) a |= static_cast<std::uint32_t>(Level(s, kP1[i])) << i;
        for (std::size_t i = 0; i < kP2Low.size(); ++i) a |= static_cast<std::uint32_t>(Level(s, kP2Low[i])) << (8 + i);
        if (row_.kind == Kind::Eprom) {
            a |= static_cast<std::uint32_t>(Level(s, kP34)) << 14;
            a |= static_cast<std::uint32_t>(Level(s, kP35)) << 15;
        } else {
            a |= static_cast<std::uint32_t>(Level(s, kP30)) << 14;
        }
        return a;
    }
    std::uint8_t DataIn(SocketPins& s) const {
        std::uint8_t d = 0;
        for (std::size_t i = 0; i < kP0.size(); ++i)
            if (Level(s, kP0[i])) d = static_cast<std::uint8_t>(d | (1u << i));
        return d;
    }

    void Pulse(SocketPins& s, std::uint64_t widthUs) {
        const int vcc = s.Millivolts(kVcc);
        if (vcc < kVccProgMinMv || vcc > kVccProgMaxMv) return;
        if (row_.kind == Kind::Eprom)
            EpromPulse();
        else
            FlashPulse(s, widthUs);
    }

    void EpromPulse() {
        if (!pulseVpp_) return;
        const std::uint32_t a = pulseAddr_ % row_.bytes;
        switch (pulseMode_) {
            case 0b10111:  // code
                if (!lock_[0]) array_[a] &= pulseData_;
                break;
            case 0b10101:  // encryption table
                if (!lock_[0] && !enc_.empty()) enc_[pulseAddr_ % enc_.size()] &= pulseData_;
                break;
            case 0b11111:
                lock_[0] = true;
                break;
            case 0b11100:
                lock_[1] = true;
                break;
            case 0b01110:
                lock_[2] = true;
                break;
            case 0b10100:  // option register
                optionReg_ &= pulseData_;
                break;
            default:
                break;
        }
    }

    void FlashPulse(SocketPins& s, std::uint64_t widthUs) {
        const bool twelveVolt = row_.signature[2] == 0xFF;
        if (twelveVolt && !pulseVpp_) return;
        if (s.NowUs() < busyUntil_) return;
        switch (pulseMode_) {
            case 0b1110:  // write code (P2.7 high)
                if (pulseP27_ == 1 && !lock_[0]) {
                    array_[pulseAddr_ % row_.bytes] &= pulseData_;
                    busyUntil_ = s.SocketFaults().chipNeverReady ? UINT64_MAX : s.NowUs() + row_.byteWriteUs;
                }
                break;
            case 0b0001:  // chip erase (P2.7 low)
                if (pulseP27_ == 0 && widthUs >= kEraseMinUs) {
                    std::fill(array_.begin(), array_.end(), 0xFF);
                    lock_ = {};
                }
                break;
            case 0b1111:
                if (pulseP27_ == 1) lock_[0] = true;
                break;
            case 0b0011:
                if (pulseP27_ == 1) lock_[1] = true;
                break;
            case 0b0111:
                if (pulseP27_ == 0) lock_[2] = true;
                break;
            default:
                return;
        }
        if (pulseMode_ != 0b1110 && pulseMode_ != 0b0001)
            busyUntil_ = s.SocketFaults().chipNeverReady ? UINT64_MAX : s.NowUs() + row_.byteWriteUs;
    }

    // What the chip drives on P0 with P2.7 low.
    void Outputs(SocketPins& s) {
        if (Level(s, kP27) != 0 || Level(s, kAle) != 1) {
            ReleaseData(s);
            return;
        }
        const int mode = ModeCode(s);
        const std::uint32_t a = Address(s);
        int value = -1;
        if (row_.kind == Kind::Eprom) {
            if (mode == 0b00011 && !lock_[1]) {
                const std::uint8_t key = enc_.empty() ? 0xFF : enc_[a % enc_.size()];
                value = static_cast<std::uint8_t>(~(Code(s, a) ^ key));
            } else if (mode == 0) {
                value = Signature(a);
            }
        } else {
            if (mode == 0b1110 && !lock_[1])
                value = Code(s, a);
            else if (mode == 0b0010)
                value = Signature(a);
        }
        if (value < 0) {
            ReleaseData(s);
            return;
        }
        for (std::size_t i = 0; i < kP0.size(); ++i) s.Drive(kP0[i], (value >> i) & 1);
    }
    std::uint8_t Code(SocketPins& s, std::uint32_t a) const {
        const std::uint32_t at = a % row_.bytes;
        std::uint8_t v = array_[at];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && at == f.stuckBitAddr % row_.bytes) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }
    int Signature(std::uint32_t a) const {
        switch (a & 0xFF) {
            case 0x30:
            case 0x31:
            case 0x32:
                return row_.signature[(a & 0xFF) - 0x30];
            case 0x61:
                return optionReg_;
            default:
                return 0xFF;
        }
    }
    void ReleaseData(SocketPins& s) {
        for (int p : kP0) s.Drive(p, -1);
    }
    void Release(SocketPins& s) {
        ReleaseData(s);
        if (row_.kind == Kind::Flash) s.Drive(kP34, -1);
    }

    const Mcs51Row& row_;
    std::vector<std::uint8_t> array_, enc_;
    std::array<bool, 3> lock_{};
    std::uint8_t optionReg_ = 0xFF;
    int lastAle_ = 1;
    std::uint64_t aleFellUs_ = 0, busyUntil_ = 0;
    int pulseMode_ = 0, pulseP27_ = 1;
    std::uint32_t pulseAddr_ = 0;
    std::uint8_t pulseData_ = 0xFF;
    bool pulseVpp_ = false;
    bool vccDamage_ = false, vppDamage_ = false;
};

// 4 KB parts. The 87C51 programs at 12.75 V with a 64-byte encryption
// table; the AT89C51 at 12 V, a byte in 2 ms at most.
const Mcs51Row k87c51{"87C51", Kind::Eprom, 0x1000, {0x89, 0x58, 0xFF}, 64, 12500, 13500, 0};
const Mcs51Row kAt89c51{"AT89C51", Kind::Flash, 0x1000, {0x1E, 0x51, 0xFF}, 0, 11500, 12500, 1000};

const ChipModelRegistrar kReg87c51("87C51", [] { return std::make_unique<Mcs51Parallel>(k87c51); });
const ChipModelRegistrar kRegAt89c51("AT89C51", [] { return std::make_unique<Mcs51Parallel>(kAt89c51); });

}  // namespace
}  // namespace fennick::sim
