// One-time-programmable serial configuration PROMs without a command
// interface, in DIP8 at the bottom of the socket: DATA 1, CLK 2, RESET/OE 3,
// nCE 4, GND 5, CEO 6, VPP 7, VCC 8 (socket pins 21 to 28).
//
// Configuration mode: while RESET/OE is at its active level the address
// counter is held at 0 and DATA floats; otherwise, with nCE low, DATA
// drives the bit at the counter (least significant bit of each byte first)
// and every rising CLK steps to the next. RESET/OE is active high until the
// reset-polarity bit is programmed, then active low.
//
// Programming mode: entered when CLK rises while VPP is above 10 V, left
// when the supply goes. A rising CLK with RESET/OE low steps the location
// counter (one location a page of 4 bytes, from 0); with RESET/OE high the
// CLK shifts DATA into the page register, least significant bit first, or,
// with nCE low, gives the identifier bits (most significant first) at the
// identifier location. A pulse on VPP programs the last page shifted into
// the location (cells only go from 1 to 0); at an option location any 0 bit
// programs the option, which CEO then shows as 1 while the location is
// reached with nCE low.
#include <array>

#include "sim/chips/dip8_prom.h"

namespace fennick::sim {
namespace {

constexpr int kData = 21, kClk = 22, kResetOe = 23, kCe = 24, kCeo = 26;
constexpr int kPage = 4;

struct Part {
    std::uint32_t size;
    std::uint32_t idLocation;
    std::uint32_t polarityLocation;
    std::array<std::uint8_t, 2> id;
};

class SerialConfigProm : public Dip8Prom {
public:
    explicit SerialConfigProm(Part p) : Dip8Prom(p.size), p_(p) {}

    void PinsChanged(SocketPins& s) override {
        if (!Powered(s)) {
            program_ = false;
            counter_ = 0;
            loc_ = 0;
            bits_.clear();
            lastClk_ = 0;
            s.Drive(kData, -1);
            s.Drive(kCeo, -1);
            return;
        }
        // A pin is low when driven low, or held at ground without a driver;
        // a driven level counts as driven whatever the driver's supply.
        const auto low = [&s](int pin) {
            const int d = s.DrivenLevel(pin);
            return d == 0 || (d < 0 && s.Millivolts(pin) == 0);
        };
        const int clk = s.DrivenLevel(kClk) == 1 ? 1 : 0;
        const bool high = VppHigh(s);
        const bool ce = low(kCe);
        const bool resetLow = low(kResetOe);
        if (program_) {
            if (!high && vppHigh_ && pulse_) Program();
            if (high && !vppHigh_) pulse_ = !entering_;
        }
        if (clk == 1 && lastClk_ == 0) Rise(s, high, ce, resetLow);
        if (!high) entering_ = false;
        vppHigh_ = high;
        lastClk_ = clk;
        Outputs(s, ce, resetLow);
    }

private:
    bool ResetActive(bool resetLow) const { return polarity_ ? resetLow : !resetLow; }

    void Rise(SocketPins& s, bool high, bool ce, bool resetLow) {
        if (!program_) {
            if (high) {
                program_ = entering_ = true;
                loc_ = 0;
                bits_.clear();
                return;
            }
            if (ResetActive(resetLow)) {
                counter_ = 0;
            } else if (ce) {
                ++counter_;
            }
            return;
        }
        if (entering_) return;
        if (resetLow) {
            ++loc_;
            bits_.clear();
            idBit_ = 0;
        } else if (ce) {
            ++idBit_;
        } else {
            bits_.push_back(s.DrivenLevel(kData) == 0 ? 0 : 1);
        }
    }

    void Outputs(SocketPins& s, bool ce, bool resetLow) {
        int data = -1, ceo = -1;
        if (program_ && !resetLow && ce) {
            if (loc_ == p_.idLocation && idBit_ < 16)
                data = (p_.id[idBit_ / 8] >> (7 - idBit_ % 8)) & 1;
            if (const bool* bit = Option(loc_)) ceo = *bit ? 1 : 0;
        } else if (!program_ && ce && !ResetActive(resetLow)) {
            const int bit = ArrayBit(s, counter_);
            data = bit < 0 ? 1 : bit;
        }
        s.Drive(kData, data);
        s.Drive(kCeo, ceo);
    }

    bool* Option(std::uint32_t loc) {
        if (loc == p_.polarityLocation) return &polarity_;
        if (loc == 0x200A0) return &express_;
        if (loc == 0x200C0) return &busy_;
        return nullptr;
    }

    void Program() {
        pulse_ = false;
        std::array<std::uint8_t, kPage> page{0xFF, 0xFF, 0xFF, 0xFF};
        const std::size_t n = std::min<std::size_t>(bits_.size(), kPage * 8);
        const std::size_t from = bits_.size() - n;
        bool anyZero = false;
        for (std::size_t i = 0; i < n; ++i)
            if (!bits_[from + i]) {
                page[i / 8] = static_cast<std::uint8_t>(page[i / 8] & ~(1u << (i % 8)));
                anyZero = true;
            }
        bits_.clear();
        if (bool* opt = Option(loc_)) {
            if (anyZero) *opt = true;
            return;
        }
        if ((loc_ + 1) * kPage <= array_.size())
            for (int i = 0; i < kPage; ++i) array_[loc_ * kPage + i] &= page[static_cast<std::size_t>(i)];
    }

    Part p_;
    bool program_ = false, entering_ = false, vppHigh_ = false, pulse_ = false;
    bool polarity_ = false, express_ = false, busy_ = false;
    std::uint64_t counter_ = 0;
    std::uint32_t loc_ = 0, idBit_ = 0;
    std::vector<int> bits_;
    int lastClk_ = 0;
};

const ChipModelRegistrar kXc1765("XC1765E", [] {
    return std::make_unique<SerialConfigProm>(Part{0x2000, 2056, 0x800, {0x49, 0xA5}});
});

}  // namespace
}  // namespace fennick::sim
