// A one-time-programmable microcontroller behind a two-wire command
// interface, as the SCOTP rows of the catalogue stand for it. With VCC on,
// data rising while the clock is high is a start, data falling while the
// clock is high a stop. Bytes come most significant bit first, sampled on
// rising clock edges, each followed by a ninth clock. A transaction is a
// command byte and a two-byte address, then a stream:
// - 61h: the chip drives its bytes from the address on, one bit a clock,
//   the address advancing after each ninth clock;
// - 60h: each byte that follows is programmed at the address (bits only from
//   1 to 0, and only with the programming voltage on its pin), the address
//   advancing;
// - E0h 0Eh 3Fh 00h protects the part: it reads 00h from then on;
// - E0h 55h 5Ah AAh erases it (array to FFh, protection off) where the part
//   has an erase.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct SerialOtpPart {
    int da, ck, vcc, vpp, gnd;
    std::uint32_t bytes;
    bool erasable;
    ProbePins probe;
};

class SerialCmdOtp : public ChipModel {
public:
    explicit SerialCmdOtp(const SerialOtpPart& p) : p_(p), array_(p.bytes, 0xFF) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return p_.probe; }

    void PinsChanged(SocketPins& s) override {
        if (s.Millivolts(p_.vcc) < 4000 || s.Millivolts(p_.gnd) > 0) {
            s.Drive(p_.da, -1);
            inTx_ = reading_ = false;
            lastCk_ = lastDa_ = -1;
            return;
        }
        const int ck = Level(s, p_.ck);
        const int host = s.DrivenLevel(p_.da);
        const int da = host >= 0 ? host : 1;
        if (lastCk_ == 1 && ck == 1 && host >= 0 && lastDa_ >= 0 && da != lastDa_) {
            if (da == 1) {
                inTx_ = true;
                reading_ = false;
                count_ = bit_ = 0;
                cur_ = 0;
            } else {
                inTx_ = reading_ = false;
            }
        } else if (inTx_ && lastCk_ == 0 && ck == 1) {
            if (bit_ < 8) {
                cur_ = static_cast<std::uint8_t>(cur_ << 1 | (da & 1));
                ++bit_;
            } else {
                bit_ = 0;
                Byte(s, cur_);
                cur_ = 0;
            }
        }
        lastCk_ = ck;
        lastDa_ = da;
        if (reading_ && host < 0 && bit_ < 8)
            s.Drive(p_.da, (Value(s) >> (7 - bit_)) & 1);
        else
            s.Drive(p_.da, -1);
    }

private:
    static int Level(SocketPins& s, int pin) {
        if (s.GroundSwitched(pin)) return 0;
        const int l = s.DrivenLevel(pin);
        return l >= 0 ? l : 1;  // released: the pull-up holds it high
    }
    std::uint8_t Value(SocketPins& s) const {
        if (protected_) return 0x00;
        const std::uint32_t a = addr_ % p_.bytes;
        std::uint8_t v = array_[a];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % p_.bytes) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }
    void Byte(SocketPins& s, std::uint8_t v) {
        ++count_;
        if (count_ == 1) {
            cmd_ = v;
            seq_.clear();
        }
        if (cmd_ == 0xE0) {
            seq_.push_back(v);
            if (seq_ == std::vector<std::uint8_t>{0xE0, 0x0E, 0x3F, 0x00}) protected_ = true;
            if (p_.erasable && seq_ == std::vector<std::uint8_t>{0xE0, 0x55, 0x5A, 0xAA}) {
                std::fill(array_.begin(), array_.end(), 0xFF);
                protected_ = false;
            }
            return;
        }
        if (count_ == 2) addr_ = static_cast<std::uint32_t>(v) << 8;
        if (count_ == 3) {
            addr_ |= v;
            reading_ = cmd_ == 0x61;
            return;
        }
        if (count_ < 3) return;
        if (cmd_ == 0x61) {
            ++addr_;
        } else if (cmd_ == 0x60) {
            if (s.Millivolts(p_.vpp) >= 11500 && !protected_) array_[addr_ % p_.bytes] &= v;
            ++addr_;
        }
    }

    SerialOtpPart p_;
    std::vector<std::uint8_t> array_;
    bool inTx_ = false, reading_ = false, protected_ = false;
    int lastCk_ = -1, lastDa_ = -1, bit_ = 0, count_ = 0;
    std::uint8_t cur_ = 0, cmd_ = 0;
    std::uint32_t addr_ = 0;
    std::vector<std::uint8_t> seq_;
};

void Register(const char* prefix, const SerialOtpPart& p) {
    RegisterChipModel(prefix, [p] { return std::make_unique<SerialCmdOtp>(p); });
}

// Record 156 with SubAlgo 0 (DIP40: data 23, clock 22, VCC 44, VPP 5),
// record 157 in DIP8 (data 26, clock 27, VPP on the hold pin 24).
const bool kRegistered = [] {
    Register("SCOTP-156-", {23, 22, 44, 5, 24, 0x1000, false, {40, {20}, {40}}});
    Register("SCOTP-157-", {26, 27, 28, 24, 21, 0x1000, true, {8, {1}, {8}}});
    return true;
}();

}  // namespace
}  // namespace fennick::sim
