// The 17-byte area test part behind a multiplexed byte bus (MUXBUS-511-17,
// DIP40: VCC on socket pin 44, VSS on 24). The address bus A0-A7 (socket
// pins 16, 14, 13, 12, 11, 37, 36, 35) also carries the high address byte,
// which the part latches when the latch enable (19) falls; the data bus
// D0-D7 is on 25-30, 33, 34. A rising write strobe (18, low active) takes
// the address and the data bus; after the three cycles (AAAh, AAh),
// (555h, 55h), (AAAh, A0h) the next write stores its byte at its own
// address, and any other write starts the sequence over. While the read
// strobe (17) is high the part drives the addressed byte. Cells start at
// FFh; past the 17 bytes the bus reads FFh. VDD must lie within 4.5-5.5 V.
// These are the model's own rules: no data sheet names such a part.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 8> kAddr = {16, 14, 13, 12, 11, 37, 36, 35};
constexpr std::array<int, 8> kData = {25, 26, 27, 28, 29, 30, 33, 34};
constexpr int kLatch = 19, kWrite = 18, kRead = 17, kVdd = 44, kVss = 24, kPackagePins = 40;
constexpr int kVddMinMv = 4500, kVddMaxMv = 5500, kVddDamageMv = 7000;
constexpr std::size_t kCells = 17;
constexpr std::array<std::pair<unsigned, unsigned>, 3> kUnlock = {{{0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0xA0}}};

class MuxByteAreaChip : public ChipModel {
public:
    MuxByteAreaChip() : image_(kCells, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return image_; }
    ProbePins Probe() const override {
        const int ofs = 24 - kPackagePins / 2;
        return {kPackagePins, {kVss - ofs}, {kVdd - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kVdd);
        if (vdd > kVddDamageMv && !damaged_) {
            damaged_ = true;
            s.Damage("multiplexed-bus part: VDD above 7 V");
        }
        const bool powered = s.Millivolts(kVss) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            last_ = {-1, -1};
            step_ = 0;
            Release(s);
            return;
        }
        const int latch = s.DrivenLevel(kLatch) == 1, write = s.DrivenLevel(kWrite) == 0;
        if (!latch && last_[0] == 1) high_ = Bus(s, kAddr);
        if (!write && last_[1] == 1) Write(Address(s), Bus(s, kData));
        last_ = {latch, write};
        if (s.DrivenLevel(kRead) == 1)
            Output(s);
        else
            Release(s);
    }

private:
    static unsigned Bus(const SocketPins& s, const std::array<int, 8>& pins) {
        unsigned v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i)
            if (s.DrivenLevel(pins[i]) == 1) v |= 1u << i;
        return v;
    }
    unsigned Address(const SocketPins& s) const { return high_ << 8 | Bus(s, kAddr); }

    void Write(unsigned a, unsigned v) {
        if (step_ == kUnlock.size()) {
            if (a < kCells) image_[a] = static_cast<std::uint8_t>(v);
            step_ = 0;
            return;
        }
        step_ = kUnlock[step_] == std::pair{a, v} ? step_ + 1 : (kUnlock[0] == std::pair{a, v} ? 1 : 0);
    }
    void Output(SocketPins& s) {
        const unsigned a = Address(s);
        std::uint8_t v = a < kCells ? image_[a] : 0xFF;
        if (const Faults& f = s.SocketFaults(); f.stuckBitMask && a == f.stuckBitAddr)
            v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], (v >> i) & 1);
        driving_ = true;
    }
    void Release(SocketPins& s) {
        if (!driving_) return;
        for (int pin : kData) s.Drive(pin, -1);
        driving_ = false;
    }

    std::vector<std::uint8_t> image_;
    std::array<int, 2> last_{-1, -1};
    std::size_t step_ = 0;
    unsigned high_ = 0;
    bool damaged_ = false, driving_ = false;
};

const ChipModelRegistrar kRegistrar("MUXBUS-511", [] { return std::make_unique<MuxByteAreaChip>(); });

}  // namespace
}  // namespace fennick::sim
