// The target of the bus-register frame's handshake pass (a stand-in of our
// own: the pass names no chip). A 28-pin DIP with VCC on pin 28 and ground
// on 14, wired to the handshake configurations' lines: it takes a byte at
// each rising edge of its data strobe (pin 26) from D0-D7 (pins 9-13 and
// 15-17) into the cell at its counter and moves the counter on; its return
// lines R0-R7 (pins 18-25) echo the handshake lines H0-H7 (pins 1-8) while
// the cell at its counter can take a byte. A cell that cannot (the socket's
// stuck-bit fault names it) holds the return lines where they were, so the
// handshake stops at that cell's address. The counter starts at 0 with the
// supply. Supplies 4.5 V to 5.5 V; above 7 V harms it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 28, kVcc = 28, kGnd = 14, kStrobe = 26;
constexpr std::array<int, 8> kHandshake = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<int, 8> kReturn = {18, 19, 20, 21, 22, 23, 24, 25};
constexpr std::array<int, 8> kData = {9, 10, 11, 12, 13, 15, 16, 17};
constexpr int kVccMinMv = 4500, kVccAbsMaxMv = 7000;
constexpr std::uint32_t kCells = 0x1000;

int Socket(int pin) { return SocketPinOf(pin, kPins); }

class HandshakeTarget : public ChipModel {
public:
    HandshakeTarget() : cells_(kCells, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return cells_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Socket(kVcc));
        if (vcc > kVccAbsMaxMv && !harmed_) {
            harmed_ = true;
            s.Damage("handshake target: VCC above 7 V");
        }
        if (vcc < kVccMinMv || s.Millivolts(Socket(kGnd)) != 0) {
            for (int p : kReturn) s.Drive(Socket(p), -1);
            counter_ = 0;
            strobe_ = 1;
            return;
        }
        const int strobe = Level(s, kStrobe);
        if (strobe == 1 && strobe_ == 0 && Takes(s)) {
            cells_[counter_ % kCells] = static_cast<std::uint8_t>(Byte(s, kData));
            ++counter_;
        }
        strobe_ = strobe;
        if (Takes(s)) echo_ = Byte(s, kHandshake);
        for (std::size_t i = 0; i < kReturn.size(); ++i) s.Drive(Socket(kReturn[i]), (echo_ >> i) & 1);
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Socket(pin));
        return l >= 0 ? l : 1;  // an open input floats high
    }
    static int Byte(SocketPins& s, const std::array<int, 8>& pins) {
        int v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i) v |= Level(s, pins[i]) << i;
        return v;
    }
    bool Takes(SocketPins& s) const {
        const auto& f = s.SocketFaults();
        return !(f.stuckBitMask && f.stuckBitAddr == counter_);
    }

    std::vector<std::uint8_t> cells_;
    std::uint32_t counter_ = 0;
    int strobe_ = 1, echo_ = 0xFF;
    bool harmed_ = false;
};

const ChipModelRegistrar kRegistrar("BUS-HANDSHAKE", [] { return std::make_unique<HandshakeTarget>(); });

}  // namespace
}  // namespace fennick::sim
