// PIC16C5x OTP parts in their parallel program/verify mode. With VDD up and
// MCLR raised to VIHH the program counter stands at the configuration word
// (FFFh). While OSC1 is high the part drives the word at the counter onto
// RA0-RA3 (bits 0-3) and RB0-RB7 (bits 4-11); the falling OSC1 edge moves the
// counter on by one (FFFh wraps to 0). A low T0CKI with the port driven by
// the programmer is a program pulse: when it has lasted at least
// kPulseMinUs the word's cells take the driven value (an OTP cell only goes
// from 1 to 0). A low T0CKI with the port left floating is a verify: the
// part drives the word at the counter until T0CKI rises.
//
// Memory behind the counter: program words from 0, the four ID words right
// after them, the configuration word at FFFh (FOSC1:0, WDTE, CP in bits 0-3;
// the C parts repeat CP in bits 4-11). A clear CP (bit 3) makes program
// words from 40h up read 0; words 0-3Fh, the IDs and the configuration word
// stay readable, as in the 12-bit OTP model. Addresses with no cells read 0.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::uint16_t kBlank = 0x0FFF;
constexpr std::uint32_t kCfgAddr = 0xFFF;
constexpr std::uint32_t kReadableWhenProtected = 0x40;
// This model's own: the shortest low T0CKI that programs (the parts are
// pulsed for 100 us), and the electrical limits of the family.
constexpr std::uint64_t kPulseMinUs = 90;
constexpr int kVddMinMv = 4500, kVddMaxMv = 7500, kVihhMinMv = 12000, kMclrMaxMv = 14000;

struct Pins {
    int count;
    int mclr, t0cki, osc1;
    std::array<int, 12> data;  // RA0-RA3, RB0-RB7
    int vdd, vss;
};
const Pins k18{18, 4, 3, 16, {17, 18, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13}, 14, 5};
const Pins k28{28, 28, 1, 27, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 2, 4};

struct Part {
    const char* name;
    const Pins& pins;
    std::uint32_t words;
};
// (The PIC16C57 entry serves the PIC16C57C too.)
const Part kParts[] = {
    {"PIC16C54C", k18, 0x200}, {"PIC16C56", k18, 0x400}, {"PIC16C58B", k18, 0x800},
    {"PIC16C55", k28, 0x200},  {"PIC16C57", k28, 0x800},
};

class Pic16C5x : public ChipModel {
public:
    explicit Pic16C5x(const Part& p) : p_(p), array_(2 * p.words, 0xFF) { ids_.fill(kBlank); }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {p_.pins.count, {p_.pins.vss}, {p_.pins.vdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(Sock(p_.pins.vdd)), mclr = s.Millivolts(Sock(p_.pins.mclr));
        if ((vdd > kVddMaxMv || mclr > kMclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(p_.name) + ": VDD above 7.5 V or MCLR above 14 V");
        }
        const bool mode = s.Millivolts(Sock(p_.pins.vss)) == 0 && vdd >= kVddMinMv && mclr >= kVihhMinMv;
        if (mode && !inMode_) {
            pc_ = kCfgAddr;
            lastOsc1_ = lastT0cki_ = -1;
            pulsing_ = verifying_ = false;
        }
        inMode_ = mode;
        if (!mode) {
            Release(s);
            return;
        }
        const int osc1 = Level(s, p_.pins.osc1), t0cki = Level(s, p_.pins.t0cki);
        if (lastT0cki_ == 1 && t0cki == 0) {
            // Driven port: a program pulse; floating: a verify.
            pulsing_ = PortDriven(s);
            verifying_ = !pulsing_;
            if (pulsing_) {
                latched_ = PortValue(s);
                pulseFrom_ = s.NowUs();
            }
        }
        if (lastT0cki_ == 0 && t0cki == 1) {
            if (pulsing_ && s.NowUs() - pulseFrom_ >= kPulseMinUs) Program(latched_);
            pulsing_ = verifying_ = false;
        }
        if (lastOsc1_ == 1 && osc1 == 0) pc_ = (pc_ + 1) & kCfgAddr;
        lastOsc1_ = osc1;
        lastT0cki_ = t0cki;
        if (osc1 == 1 || verifying_)
            Output(s, ReadAt(pc_, s.SocketFaults()));
        else
            Release(s);
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, p_.pins.count); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }
    bool PortDriven(SocketPins& s) const {
        for (int pin : p_.pins.data)
            if (s.DrivenLevel(Sock(pin)) < 0) return false;
        return true;
    }
    std::uint16_t PortValue(SocketPins& s) const {
        std::uint16_t v = 0;
        for (std::size_t i = 0; i < p_.pins.data.size(); ++i)
            if (s.DrivenLevel(Sock(p_.pins.data[i])) == 1) v = static_cast<std::uint16_t>(v | 1u << i);
        return v;
    }
    void Output(SocketPins& s, std::uint16_t v) {
        for (std::size_t i = 0; i < p_.pins.data.size(); ++i) s.Drive(Sock(p_.pins.data[i]), (v >> i) & 1);
    }
    void Release(SocketPins& s) {
        for (int pin : p_.pins.data) s.Drive(Sock(pin), -1);
    }

    std::uint16_t Word(std::uint32_t a) const {
        return static_cast<std::uint16_t>(array_[2 * a] | (array_[2 * a + 1] << 8));
    }
    bool Protected() const { return !(cfg_ & 0x8); }

    std::uint16_t ReadAt(std::uint32_t a, const Faults& f) const {
        if (a == kCfgAddr) return cfg_;
        if (a >= p_.words) return a < p_.words + 4 ? ids_[a - p_.words] : 0;
        if (Protected() && a >= kReadableWhenProtected) return 0;
        std::uint16_t v = Word(a);
        if (f.stuckBitMask && a == f.stuckBitAddr) v = static_cast<std::uint16_t>(v | f.stuckBitMask);
        return v;
    }

    void Program(std::uint16_t v) {
        v &= kBlank;
        if (pc_ == kCfgAddr) {
            cfg_ &= v;
        } else if (pc_ < p_.words) {
            const std::uint16_t w = Word(pc_) & v;
            array_[2 * pc_] = static_cast<std::uint8_t>(w);
            array_[2 * pc_ + 1] = static_cast<std::uint8_t>(w >> 8);
        } else if (pc_ < p_.words + 4) {
            ids_[pc_ - p_.words] &= v;
        }
    }

    const Part& p_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint16_t, 4> ids_{};
    std::uint16_t cfg_ = kBlank;
    bool damaged_ = false, inMode_ = false, pulsing_ = false, verifying_ = false;
    int lastOsc1_ = -1, lastT0cki_ = -1;
    std::uint32_t pc_ = kCfgAddr;
    std::uint16_t latched_ = kBlank;
    std::uint64_t pulseFrom_ = 0;
};

struct Registrar {
    Registrar() {
        for (const Part& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<Pic16C5x>(p); });
    }
};
const Registrar kRegistrar;

}  // namespace
}  // namespace fennick::sim
