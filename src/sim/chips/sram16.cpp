// Word-wide battery-backed static RAM in a 40-pin module (the pinout of the
// 16-bit register bus: A0..A8 on pins 21..29, A9..A16 on 31..38, A17 on 1,
// Q0..Q15 on 19..12 and 10..3, CE# 2, OE# 20, WE# 39, VCC 40, GND 11 and 30).
// A word is written when WE# rises with CE# low; it is driven while CE# and
// OE# are low and WE# is high. Below the module's supply tolerance it ignores
// every cycle and its own cell keeps the contents, so they survive power-off.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 40;
constexpr std::array<int, 18> kAddrPins{21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38, 1};
constexpr std::array<int, 16> kDataPins{19, 18, 17, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3};
constexpr int kCe = 2, kOe = 20, kWe = 39, kVcc = 40;
constexpr std::array<int, 2> kGnd{11, 30};
constexpr int kVccMaxMv = 7000;

int Sock(int pin) { return SocketPinOf(pin, kPins); }

class Sram16 : public ChipModel {
public:
    Sram16(std::uint32_t words, int vccMinMv, int vccRunMaxMv)
        : array_(2 * static_cast<std::size_t>(words), 0xFF),
          words_(words),
          vccMinMv_(vccMinMv),
          vccRunMaxMv_(vccRunMaxMv) {}

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(kVcc));
        if (vcc > kVccMaxMv) s.Damage("SRAM VCC above 7 V");
        bool grounded = true;
        for (int g : kGnd)
            if (s.Millivolts(Sock(g)) != 0) grounded = false;
        // Out of tolerance the module is write-protected and deselected.
        const bool powered = grounded && vcc >= vccMinMv_ && vcc <= vccRunMaxMv_;
        const int ce = s.DrivenLevel(Sock(kCe)), oe = s.DrivenLevel(Sock(kOe)), we = s.DrivenLevel(Sock(kWe));
        const bool writing = powered && ce == 0 && we == 0;
        if (writing_ && !writing && powered) Store(s, latchedAddr_, latchedData_);
        if (writing) {
            latchedAddr_ = Address(s);
            latchedData_ = DataIn(s);
        }
        writing_ = writing;
        const bool outputs = powered && ce == 0 && oe == 0 && we == 1;
        std::uint16_t v = 0;
        if (outputs) {
            const std::uint32_t a = Address(s);
            v = static_cast<std::uint16_t>(array_[2 * a] | (array_[2 * a + 1] << 8));
            const auto& f = s.SocketFaults();
            if (f.stuckBitMask && f.stuckBitAddr / 2 == a)
                v = static_cast<std::uint16_t>(v | (f.stuckBitMask << (8 * (f.stuckBitAddr % 2))));
        }
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            s.Drive(Sock(kDataPins[i]), outputs ? static_cast<int>((v >> i) & 1) : -1);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }

    ProbePins Probe() const override { return {kPins, {kGnd.begin(), kGnd.end()}, {kVcc}}; }

private:
    std::uint32_t Address(SocketPins& s) const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < kAddrPins.size(); ++i)
            if (s.DrivenLevel(Sock(kAddrPins[i])) == 1) a |= 1u << i;
        return a % words_;
    }
    static std::uint16_t DataIn(SocketPins& s) {
        std::uint16_t v = 0;
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            if (s.DrivenLevel(Sock(kDataPins[i])) == 1) v = static_cast<std::uint16_t>(v | (1u << i));
        return v;
    }
    void Store(SocketPins&, std::uint32_t a, std::uint16_t v) {
        array_[2 * a] = static_cast<std::uint8_t>(v);
        array_[2 * a + 1] = static_cast<std::uint8_t>(v >> 8);
    }

    std::vector<std::uint8_t> array_;
    std::uint32_t words_;
    int vccMinMv_, vccRunMaxMv_;
    bool writing_ = false;
    std::uint32_t latchedAddr_ = 0;
    std::uint16_t latchedData_ = 0xFFFF;
};

// 128 K x 16 modules: the 10 % part and the 5 % part.
const ChipModelRegistrar kDs1258y("DS1258Y(BUS16)", [] { return std::make_unique<Sram16>(0x20000, 4500, 5500); });
const ChipModelRegistrar kDs1258ab("DS1258AB(BUS16)", [] { return std::make_unique<Sram16>(0x20000, 4750, 5250); });

}  // namespace
}  // namespace fennick::sim
