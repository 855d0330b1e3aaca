// Configuration devices of the old die in DIP8 at the bottom of the socket:
// DATA 1, DCLK 2, select C 3, pulse pin D 4, GND 5, advance pin E 6,
// programming-voltage pin F 7, VCC 8 (socket pins 21 to 28).
//
// With C above 10 V the part takes a 15-bit word: fifteen clocks that it
// ignores, then the word's bits, most significant first, on rising clocks;
// the word is taken when C drops. 0x6802 selects the identification bytes
// ("ALTERA9" and two more), 0 the array from its first byte. A rising E
// moves to the next byte. With D above 10 V and C low the part drives the
// byte's bits on DATA, bit 0 first, the next after each falling clock.
// Otherwise a rising clock latches DATA as the next bit of the byte to
// program (bit 0 first), and a low pulse on D with F above 12 V programs
// the latched byte into the current one (cells only go from 1 to 0). Data
// floats at all other times, so that the pull decides what an empty line
// reads.
#include <array>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kData = 21, kClk = 22, kC = 23, kD = 24, kGnd = 25, kE = 26, kF = 27, kVcc = 28;
constexpr int kHighMv = 10000, kProgramMv = 12000, kLimitMv = 14500;
constexpr int kVccLimitMv = 7000;  // the absolute maximum of VCC
constexpr std::array<std::uint8_t, 9> kIdent{'A', 'L', 'T', 'E', 'R', 'A', '9', 0x01, 0x00};

class OldDieConfigDevice : public ChipModel {
public:
    explicit OldDieConfigDevice(std::uint32_t size) : array_(size, 0xFF) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {8, {5}, {8}}; }

    void PinsChanged(SocketPins& s) override {
        for (int p : {kC, kD, kF, kVcc})
            if (s.Millivolts(p) > (p == kVcc ? kVccLimitMv : kLimitMv) && !harmed_) {
                harmed_ = true;
                s.Damage("configuration device: a pin above its limit");
            }
        if (s.Millivolts(kVcc) < 3000 || s.Millivolts(kGnd) != 0) {
            ident_ = inArray_ = false;
            address_ = 0;
            Reset();
            s.Drive(kData, -1);
            return;
        }
        const bool c = s.Millivolts(kC) >= kHighMv, d = s.Millivolts(kD) >= kHighMv;
        const int clk = s.DrivenLevel(kClk) == 1 ? 1 : 0;
        const int e = s.DrivenLevel(kE) == 1 ? 1 : 0;
        const int dLevel = s.DrivenLevel(kD);
        if (c && !lastC_) {
            word_ = 0;
            wordClocks_ = 0;
        }
        if (!c && lastC_ && wordClocks_ >= 30) Take(word_);
        if (clk && !lastClk_) {
            if (c) {
                if (++wordClocks_ > 15) word_ = static_cast<std::uint16_t>((word_ << 1) | (Level(s, kData) & 1));
            } else if (!d && s.DrivenLevel(kData) >= 0 && latched_ < 8) {
                latch_ = static_cast<std::uint8_t>(latch_ | ((s.DrivenLevel(kData) & 1) << latched_));
                ++latched_;
            }
        }
        if (!clk && lastClk_ && d && !c && bit_ < 8) ++bit_;
        if (d && !lastD_) bit_ = 0;
        if (e && !lastE_) {
            ++address_;
            Reset();
        }
        // A low pulse on D under the programming voltage programs the byte.
        if (!d && dLevel == 1 && lastDLevel_ == 0 && s.Millivolts(kF) >= kProgramMv && latched_ == 8) Program();
        lastC_ = c;
        lastD_ = d;
        lastClk_ = clk;
        lastE_ = e;
        lastDLevel_ = dLevel;
        int data = -1;
        if (d && !c && s.DrivenLevel(kC) != 1 && bit_ < 8) data = (Current(s) >> bit_) & 1;
        s.Drive(kData, data);
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int v = s.DrivenLevel(pin);
        return v < 0 ? 1 : v;
    }
    void Reset() {
        bit_ = 0;
        latch_ = 0;
        latched_ = 0;
    }
    void Take(std::uint16_t w) {
        ident_ = w == 0x6802;
        inArray_ = w == 0;
        address_ = 0;
        Reset();
    }
    std::uint8_t Current(SocketPins& s) const {
        if (ident_) return address_ < kIdent.size() ? kIdent[address_] : 0xFF;
        if (!inArray_ || address_ >= array_.size()) return 0xFF;
        std::uint8_t v = array_[address_];
        const Faults& f = s.SocketFaults();
        if (f.stuckBitMask && address_ == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
        return v;
    }
    void Program() {
        if (inArray_ && address_ < array_.size()) array_[address_] &= latch_;
        latch_ = 0;
        latched_ = 0;
    }

    std::vector<std::uint8_t> array_;
    bool harmed_ = false, ident_ = false, inArray_ = false;
    std::uint32_t address_ = 0;
    std::uint16_t word_ = 0;
    int wordClocks_ = 0, bit_ = 0, latched_ = 0;
    std::uint8_t latch_ = 0;
    bool lastC_ = false, lastD_ = false;
    int lastClk_ = 0, lastE_ = 0, lastDLevel_ = -1;
};

const ChipModelRegistrar kEpc1("EPC1", [] { return std::make_unique<OldDieConfigDevice>(0x20000); });
const ChipModelRegistrar kEpc1441("EPC1441", [] { return std::make_unique<OldDieConfigDevice>(0xD800); });
// The other packages and the new-die parts have no model: their sockets stay
// empty.
const ChipModelRegistrar kNone1("EPC1(", [] { return std::unique_ptr<ChipModel>(); });
const ChipModelRegistrar kNone1441("EPC1441(", [] { return std::unique_ptr<ChipModel>(); });

}  // namespace
}  // namespace fennick::sim
