// Bit-serial PROM, 2 Kbytes, in an 8-pin package at the bottom of the socket:
// data 1, read enable 2 (active low), VPP 3, GND 4, program pulse 5, bit
// clock 6, address reset 7, VCC 8. An internal bit counter selects one bit of
// the array: a high pulse on reset sets it to bit 0 of byte 0, a rising edge
// of the clock steps to the next bit (bits of a byte least significant
// first). With read enable low the data pin shows the selected bit. With
// 12 V or more on VPP and read enable high, a rising edge of the program
// pulse stores the data pin's level into the selected bit; programming can
// only clear bits. More than 14 V on VPP or 7 V on VCC damages the part.
#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 8;
constexpr int kData = 1, kReadEnable = 2, kVpp = 3, kGnd = 4, kPulse = 5, kClock = 6, kReset = 7, kVcc = 8;
constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kVppProgramMv = 12000, kVppMaxMv = 14000;
constexpr std::size_t kBytes = 2048;

class BitSerialProm : public ChipModel {
public:
    BitSerialProm() : array_(kBytes, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(kVcc));
        const int vpp = s.Millivolts(Sock(kVpp));
        if (vcc > kVccMaxMv && !vccDamage_) {
            vccDamage_ = true;
            s.Damage("bit-serial PROM: VCC above 7 V");
        }
        if (vpp > kVppMaxMv && !vppDamage_) {
            vppDamage_ = true;
            s.Damage("bit-serial PROM: VPP above 14 V");
        }
        const bool powered = s.Millivolts(Sock(kGnd)) == 0 && vcc >= kVccMinMv;
        const int reset = Level(s, kReset), clock = Level(s, kClock), pulse = Level(s, kPulse);
        const int re = Level(s, kReadEnable);
        if (powered) {
            if (reset == 1 && lastReset_ == 0) bit_ = 0;
            if (clock == 1 && lastClock_ == 0) bit_ = (bit_ + 1) % (kBytes * 8);
            if (pulse == 1 && lastPulse_ == 0 && re == 1 && vpp >= kVppProgramMv && Level(s, kData) == 0)
                array_[bit_ / 8] = static_cast<std::uint8_t>(array_[bit_ / 8] & ~(1u << (bit_ % 8)));
        }
        lastReset_ = reset, lastClock_ = clock, lastPulse_ = pulse;
        int out = -1;
        if (powered && re == 0) {
            std::uint8_t byte = array_[bit_ / 8];
            const auto& f = s.SocketFaults();
            if (f.stuckBitMask && bit_ / 8 == f.stuckBitAddr % kBytes) byte |= f.stuckBitMask;
            out = (byte >> (bit_ % 8)) & 1;
        }
        s.Drive(Sock(kData), out);
    }

private:
    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 1 : l;  // an open input floats high
    }

    std::vector<std::uint8_t> array_;
    std::size_t bit_ = 0;
    int lastReset_ = 1, lastClock_ = 1, lastPulse_ = 1;
    bool vccDamage_ = false, vppDamage_ = false;
};

const ChipModelRegistrar kRegistrar("BITSERIAL-PROM", [] { return std::make_unique<BitSerialProm>(); });

}  // namespace
}  // namespace fennick::sim
