// What the DIP8 serial configuration PROM models share: the package at
// socket pins 21 to 28 (GND on 25, VPP on 27, VCC on 28), the supply and
// programming-voltage limits, and the array as read, stuck bits included.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {

class Dip8Prom : public ChipModel {
public:
    explicit Dip8Prom(std::uint32_t size) : array_(size, 0xFF) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {8, {5}, {8}}; }

protected:
    static constexpr int kGnd = 25, kVpp = 27, kVcc = 28;
    static constexpr int kProgramMv = 10000;

    // Records harm above the limits; false while the part has no supply.
    bool Powered(SocketPins& s) {
        const int vcc = s.Millivolts(kVcc), vpp = s.Millivolts(kVpp);
        if ((vcc > 6000 || vpp > 13500) && !damaged_) {
            damaged_ = true;
            s.Damage("serial PROM: supply above its limit");
        }
        return vcc >= 3000 && s.Millivolts(kGnd) == 0;
    }
    bool VppHigh(SocketPins& s) const { return s.Millivolts(kVpp) >= kProgramMv; }
    // Bit of the array at a bit counter (least significant bit of each byte
    // first); -1 past the end.
    int ArrayBit(SocketPins& s, std::uint64_t bit) const {
        const std::uint64_t byte = bit / 8;
        if (byte >= array_.size()) return -1;
        std::uint8_t v = array_[byte];
        const Faults& f = s.SocketFaults();
        if (f.stuckBitMask && byte == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
        return (v >> (bit % 8)) & 1;
    }

    std::vector<std::uint8_t> array_;

private:
    bool damaged_ = false;
};

}  // namespace fennick::sim
