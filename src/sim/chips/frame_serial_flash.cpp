// Serial flash that takes six-byte command frames: select (active low),
// clock, data in and data out, a write-enable pin and a hold pin, on its
// 8-pin adapter (socket pins 21 to 28: write enable 21, ground 22, select
// 23, clock 24, data in 25, data out 26, VCC 27, hold 28).
//
// While selected, the part takes data in on each rising clock edge, most
// significant bit first. A frame begins with its command byte and three
// address bytes (A23..A16, A15..A8, A7..A0):
// - 90h: after the address the part shifts out the maker code (address 0)
//   or the device code (address 1);
// - FFh, two more bytes: the part then shifts out its array from the
//   address, one bit after each rising edge, moving on byte by byte;
// - 10h, data, one more byte: the byte is programmed (only clearing bits)
//   when select rises, the write enable high and at least the program time
//   after the frame's last bit;
// - 60h, D0h, one more byte: the array is erased to FFh when select rises,
//   the write enable high and at least the erase time after the frame.
// Hold low or VCC outside 4.5 to 5.5 V leaves the part deselected; more
// than 7 V on VCC harms it.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kWe = 21, kGnd = 22, kCs = 23, kClk = 24, kDi = 25, kDo = 26, kVcc = 27, kHold = 28;
constexpr int kVccMinMv = 4500, kVccMaxMv = 5500, kVccHarmMv = 7000;
constexpr std::uint64_t kProgramUs = 20, kEraseUs = 50'000;
constexpr std::uint8_t kMaker = 0x9D, kDevice = 0x21;

class FrameSerialFlash : public ChipModel {
public:
    explicit FrameSerialFlash(std::size_t bytes) : array_(bytes, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {8, {2}, {7}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > kVccHarmMv && !harmed_) {
            harmed_ = true;
            s.Damage("serial frame flash: VCC above 7 V");
        }
        const bool on = vcc >= kVccMinMv && vcc <= kVccMaxMv && s.Millivolts(kGnd) == 0 && Level(s, kHold) == 1;
        const int cs = on ? Level(s, kCs) : 1;
        if (cs == 1) {
            if (selected_) Deselect(s);
            selected_ = false;
            s.Drive(kDo, -1);
            clk_ = Level(s, kClk);
            return;
        }
        if (!selected_) {
            selected_ = true;
            frame_.clear();
            bits_ = 0;
            shift_ = 0;
            out_ = false;
        }
        const int clk = Level(s, kClk);
        if (clk == 1 && clk_ == 0) Edge(s);
        clk_ = clk;
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 2000 || s.Millivolts(pin) < 0 ? 1 : 0;
    }

    std::uint32_t Address() const {
        return (std::uint32_t{frame_[1]} << 16 | std::uint32_t{frame_[2]} << 8 | frame_[3]) % array_.size();
    }

    void Edge(SocketPins& s) {
        if (out_) {
            // The next bit of the byte being shifted out.
            if (outBit_ < 0) {
                outByte_ = NextOut(s);
                outBit_ = 7;
            }
            s.Drive(kDo, (outByte_ >> outBit_) & 1);
            --outBit_;
            return;
        }
        shift_ = static_cast<std::uint8_t>(shift_ << 1 | Level(s, kDi));
        if (++bits_ < 8) return;
        bits_ = 0;
        frame_.push_back(shift_);
        frameEndUs_ = s.NowUs();
        const std::uint8_t cmd = frame_[0];
        if ((cmd == 0x90 && frame_.size() == 4) || (cmd == 0xFF && frame_.size() == 6)) {
            out_ = true;
            outBit_ = -1;
            next_ = Address();
        }
    }

    std::uint8_t NextOut(SocketPins& s) {
        if (frame_[0] == 0x90) {
            std::uint8_t dev = kDevice;
            if (s.SocketFaults().wrongId) dev = static_cast<std::uint8_t>(~dev);
            return (frame_[3] & 1) ? dev : kMaker;
        }
        const std::size_t a = next_;
        next_ = (next_ + 1) % array_.size();
        std::uint8_t v = array_[a];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
        return v;
    }

    void Deselect(SocketPins& s) {
        if (frame_.size() < 6 || Level(s, kWe) != 1 || s.SocketFaults().chipNeverReady) return;
        const std::uint64_t held = s.NowUs() - frameEndUs_;
        if (frame_[0] == 0x10 && held >= kProgramUs) array_[Address()] &= frame_[4];
        if (frame_[0] == 0x60 && frame_[4] == 0xD0 && held >= kEraseUs) std::fill(array_.begin(), array_.end(), 0xFF);
    }

    std::vector<std::uint8_t> array_;
    std::vector<std::uint8_t> frame_;
    bool harmed_ = false, selected_ = false, out_ = false;
    int clk_ = 0, bits_ = 0, outBit_ = -1;
    std::uint8_t shift_ = 0, outByte_ = 0;
    std::size_t next_ = 0;
    std::uint64_t frameEndUs_ = 0;
};

const ChipModelRegistrar kR("SERIAL-FRAME-64K", [] { return std::make_unique<FrameSerialFlash>(0x10000); });

}  // namespace
}  // namespace fennick::sim
