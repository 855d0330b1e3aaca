// The clock-counted 256-byte one-time-programmable microcontroller test
// parts (CCMCU167-18 in DIP18, CCMCU167-20 in DIP20). The part has no
// address pins: an internal counter, cleared when the chip enters its
// programming mode, picks the cell. The chip leaves reset when its reset pin
// rises; the first clock edge with the program pin high enters the mode,
// the mode pin's level at that edge choosing programming and reading (low)
// or the security bit (high), and the program pin's fall ends the entry.
// Then a rising mode pin steps the counter by one; while the program pin is
// high the chip takes the data bus, and each clock edge with the
// programming voltage (11.5 V or more) on burns its 0 bits into the cell;
// while it is low the chip drives the cell onto the bus. Cells start at FFh;
// past the 256 cells the bus reads FFh. An entry with the mode pin high and
// the programming voltage on sets the security bit, after which the part
// reads 00h and programs nothing. VDD must lie within 4.5-5.5 V. These are
// the model's own rules: no data sheet names such a part.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/byte_bus_output.h"

namespace fennick::sim {
namespace {

struct ClockCountedPart {
    int pinCount;
    int program, reset, clock, mode, vdd, vss, vpp;  // socket pins
};
constexpr ClockCountedPart k18{18, 16, 20, 32, 33, 29, 30, 31};
constexpr ClockCountedPart k20{20, 15, 19, 33, 34, 29, 20, 30};
constexpr std::array<int, 8> kData = {28, 27, 26, 25, 24, 23, 22, 21};  // D0..D7

constexpr int kVddMinMv = 4500, kVddMaxMv = 5500, kVddDamageMv = 7000;
constexpr int kVppProgramMv = 11500, kVppDamageMv = 14000;
constexpr std::size_t kCells = 256;

class ClockCountedChip : public ChipModel {
public:
    explicit ClockCountedChip(const ClockCountedPart& p) : p_(p), image_(kCells, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return image_; }
    ProbePins Probe() const override {
        const int ofs = 24 - p_.pinCount / 2;
        return {p_.pinCount, {p_.vss - ofs}, {p_.vdd - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(p_.vdd), vpp = s.Millivolts(p_.vpp);
        if (!damaged_ && (vdd > kVddDamageMv || vpp > kVppDamageMv)) {
            damaged_ = true;
            s.Damage(vdd > kVddDamageMv ? "clock-counted part: VDD above 7 V" : "clock-counted part: VPP above 14 V");
        }
        const bool powered = s.Millivolts(p_.vss) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered || s.SocketFaults().emptySocket || s.DrivenLevel(p_.reset) != 1) {
            state_ = State::Reset;
            last_ = {-1, -1, -1};
            Release(s);
            return;
        }
        if (state_ == State::Reset) state_ = State::Waiting;
        const int clock = s.DrivenLevel(p_.clock) == 1, mode = s.DrivenLevel(p_.mode) == 1,
                  program = s.DrivenLevel(p_.program) == 1;
        const bool clockRose = clock && last_[0] == 0, modeRose = mode && last_[1] == 0,
                   programFell = !program && last_[2] == 1;
        last_ = {clock, mode, program};
        const bool vppOn = vpp >= kVppProgramMv;

        switch (state_) {
            case State::Waiting:
                if (clockRose && program) {
                    state_ = State::Entering;
                    security_ = mode;
                }
                break;
            case State::Entering:
                if (programFell) {
                    state_ = State::Ready;
                    counter_ = 0;
                    if (security_ && vppOn) secured_ = true;
                }
                break;
            case State::Ready:
                if (security_) break;
                if (modeRose) ++counter_;
                if (program && clockRose && vppOn && !secured_ && counter_ < kCells) image_[counter_] &= Bus(s);
                break;
            default:
                break;
        }
        if (state_ == State::Ready && !security_ && !program)
            Output(s);
        else
            Release(s);
    }

private:
    enum class State { Reset, Waiting, Entering, Ready };

    std::uint8_t Bus(const SocketPins& s) const {
        std::uint8_t v = 0;
        for (std::size_t i = 0; i < kData.size(); ++i)
            if (s.DrivenLevel(kData[i]) == 1) v = static_cast<std::uint8_t>(v | (1u << i));
        return v;
    }
    void Output(SocketPins& s) { out_.Drive(s, image_, counter_, secured_); }
    void Release(SocketPins& s) { out_.Release(s); }

    const ClockCountedPart& p_;
    std::vector<std::uint8_t> image_;
    State state_ = State::Reset;
    std::array<int, 3> last_{-1, -1, -1};
    std::size_t counter_ = 0;
    ByteBusOutput out_{kData};
    bool damaged_ = false, security_ = false, secured_ = false;
};

const ChipModelRegistrar k18Registrar("CCMCU167-18", [] { return std::make_unique<ClockCountedChip>(k18); });
const ChipModelRegistrar k20Registrar("CCMCU167-20", [] { return std::make_unique<ClockCountedChip>(k20); });

}  // namespace
}  // namespace fennick::sim
