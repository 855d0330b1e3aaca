// One-time-programmable serial configuration PROMs of the 37LV kind, in DIP8
// at the bottom of the socket: DATA 1, CLK 2, RESET/OE 3, CE 4, GND 5,
// polarity sense 6, VPP 7, VCC 8 (socket pins 21 to 28).
//
// Read mode: while RESET/OE is at its active level the counter is held at 0
// and DATA floats; otherwise, with CE low, DATA drives the bit at the
// counter (least significant bit of each byte first) and every rising CLK
// steps to the next. RESET/OE is active high until the polarity word is
// programmed, then active low.
//
// Programming mode: entered when CLK rises while VPP is above 10 V. A rising
// CLK with RESET/OE low steps the word counter (32-bit words from 0). With
// RESET/OE high: CE high shifts DATA into the word register (a rising CE
// starts a new word), CE low gives the identifier bits at the identifier
// word and the polarity on pin 6. A VPP pulse programs the word register
// into the word at the counter (cells only go from 1 to 0); at the word
// after the array any 0 bit programs the polarity.
#include <array>

#include "sim/chips/dip8_prom.h"

namespace fennick::sim {
namespace {

constexpr int kData = 21, kClk = 22, kResetOe = 23, kCe = 24, kSense = 26;

struct Part {
    std::uint32_t size;
    std::uint32_t idWord;
    std::array<std::uint8_t, 2> id;
};

class Prom37Lv : public Dip8Prom {
public:
    explicit Prom37Lv(Part p) : Dip8Prom(p.size), p_(p) {}

    void PinsChanged(SocketPins& s) override {
        if (!Powered(s)) {
            program_ = entering_ = false;
            counter_ = word_ = idBit_ = 0;
            bits_.clear();
            lastClk_ = lastCe_ = 0;
            s.Drive(kData, -1);
            s.Drive(kSense, -1);
            return;
        }
        const int clk = s.DrivenLevel(kClk) == 1 ? 1 : 0;
        const int ceHigh = s.DrivenLevel(kCe) == 1 ? 1 : 0;
        const bool resetLow = s.DrivenLevel(kResetOe) == 0;
        const bool high = VppHigh(s);
        if (program_ && !entering_ && !high && vppHigh_) Program();
        if (ceHigh && !lastCe_) bits_.clear();
        if (clk && !lastClk_) Rise(s, high, !ceHigh, resetLow);
        if (!high) entering_ = false;
        vppHigh_ = high;
        lastClk_ = clk;
        lastCe_ = ceHigh;
        int data = -1, sense = -1;
        if (program_ && !ceHigh && !resetLow) {
            if (word_ == p_.idWord && idBit_ < 16) data = (p_.id[idBit_ / 8] >> (idBit_ % 8)) & 1;
            sense = polarity_ ? 1 : 0;
        } else if (!program_ && !ceHigh && !ResetActive(resetLow)) {
            data = ArrayBit(s, counter_);
        }
        s.Drive(kData, data);
        s.Drive(kSense, sense);
    }

private:
    bool ResetActive(bool resetLow) const { return polarity_ ? resetLow : !resetLow; }

    void Rise(SocketPins& s, bool high, bool ceLow, bool resetLow) {
        if (!program_) {
            if (high) {
                program_ = entering_ = true;
                word_ = 0;
            } else if (ResetActive(resetLow)) {
                counter_ = 0;
            } else if (ceLow) {
                ++counter_;
            }
            return;
        }
        if (entering_) return;
        if (resetLow) {
            ++word_;
            idBit_ = 0;
            bits_.clear();
        } else if (ceLow) {
            ++idBit_;
        } else {
            bits_.push_back(s.DrivenLevel(kData) == 0 ? 0 : 1);
        }
    }

    void Program() {
        std::array<std::uint8_t, 4> w{0xFF, 0xFF, 0xFF, 0xFF};
        bool anyZero = false;
        for (std::size_t i = 0; i < bits_.size() && i < 32; ++i)
            if (!bits_[i]) {
                w[i / 8] = static_cast<std::uint8_t>(w[i / 8] & ~(1u << (i % 8)));
                anyZero = true;
            }
        bits_.clear();
        if (word_ == p_.size / 4) {
            if (anyZero) polarity_ = true;
            return;
        }
        if ((word_ + 1) * 4 <= array_.size())
            for (std::uint32_t i = 0; i < 4; ++i) array_[word_ * 4 + i] &= w[i];
    }

    Part p_;
    bool program_ = false, entering_ = false, vppHigh_ = false, polarity_ = false;
    std::uint64_t counter_ = 0;
    std::uint32_t word_ = 0, idBit_ = 0;
    std::vector<int> bits_;
    int lastClk_ = 0, lastCe_ = 0;
};

const ChipModelRegistrar k37lv65("37LV65", [] { return std::make_unique<Prom37Lv>(Part{0x2000, 2056, {0x29, 0x65}}); });

}  // namespace
}  // namespace fennick::sim
