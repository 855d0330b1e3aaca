// A test access port as IEEE 1149.1 describes it, in an 8-pin package at the
// bottom of the socket (TCK 1, TMS 2, TDI 3, TDO 4, GND 5, VCC 8). An 8-bit
// instruction register captures 01 and selects the 32-bit identification
// register (after reset too), the 1-bit bypass register (all ones, and every
// instruction it does not know), or a 16-bit user data register that keeps
// what was last shifted into it. It runs from 3 V up; a chip without supply
// forgets its state.
#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 8;
constexpr int kTck = 1, kTms = 2, kTdi = 3, kTdo = 4, kGnd = 5, kVcc = 8;
constexpr int kIrLen = 8;
constexpr std::uint32_t kIdCode = 0x0A5B6C01;  // the simulator's own part: any code with bit 0 set
constexpr std::uint32_t kIdcodeInstr = 0x01, kUserInstr = 0x02;
constexpr int kUserLen = 16;

int Sock(int pin) { return SocketPinOf(pin, kPins); }

class JtagTap : public TapChip {
public:
    JtagTap()
        : TapChip({Sock(kTck), Sock(kTms), Sock(kTdi), Sock(kTdo), {{{Sock(kVcc)}, 3000, 4000}}, {Sock(kGnd)}}, kIrLen,
                  kIdcodeInstr) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

private:
    void CaptureDr(std::uint32_t ir) override {
        if (ir == kIdcodeInstr) Capture(kIdCode, 32);
        if (ir == kUserInstr) Capture(user_, kUserLen);
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (ir == kUserInstr) user_ = static_cast<std::uint32_t>(LastBits(in, kUserLen));
    }

    std::vector<std::uint8_t> array_;  // a TAP has no memory array of its own
    std::uint32_t user_ = 0;
};

const ChipModelRegistrar kRegistrar("JTAG-TAP", [] { return std::make_unique<JtagTap>(); });

}  // namespace
}  // namespace fennick::sim
