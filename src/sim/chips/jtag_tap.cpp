// A test access port as IEEE 1149.1 describes it, in an 8-pin package at the
// bottom of the socket (TCK 1, TMS 2, TDI 3, TDO 4, GND 5, VCC 8): the sixteen
// controller states, stepped on the rising edge of TCK with TMS and TDI
// sampled there; TDO changes on the falling edge and is driven only in the
// two shift states. An 8-bit instruction register captures 01 and selects the
// 32-bit identification register (after reset too), the 1-bit bypass register
// (all ones, and every instruction it does not know), or a 16-bit user data
// register that keeps what was last shifted into it. It runs from 3 V up; a
// chip without supply forgets its state.
#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 8;
constexpr int kTck = 1, kTms = 2, kTdi = 3, kTdo = 4, kGnd = 5, kVcc = 8;
constexpr int kVccMinMv = 3000, kVccMaxMv = 4000;
constexpr int kIrLen = 8;
constexpr std::uint32_t kIdCode = 0x0A5B6C01;  // the simulator's own part: any code with bit 0 set
constexpr std::uint32_t kIdcodeInstr = 0x01, kUserInstr = 0x02;
constexpr int kUserLen = 16;

enum class State {
    Reset,
    Idle,
    SelectDr,
    CaptureDr,
    ShiftDr,
    Exit1Dr,
    PauseDr,
    Exit2Dr,
    UpdateDr,
    SelectIr,
    CaptureIr,
    ShiftIr,
    Exit1Ir,
    PauseIr,
    Exit2Ir,
    UpdateIr,
};

State Next(State s, int tms) {
    switch (s) {
        case State::Reset:
            return tms ? State::Reset : State::Idle;
        case State::Idle:
            return tms ? State::SelectDr : State::Idle;
        case State::SelectDr:
            return tms ? State::SelectIr : State::CaptureDr;
        case State::CaptureDr:
            return tms ? State::Exit1Dr : State::ShiftDr;
        case State::ShiftDr:
            return tms ? State::Exit1Dr : State::ShiftDr;
        case State::Exit1Dr:
            return tms ? State::UpdateDr : State::PauseDr;
        case State::PauseDr:
            return tms ? State::Exit2Dr : State::PauseDr;
        case State::Exit2Dr:
            return tms ? State::UpdateDr : State::ShiftDr;
        case State::UpdateDr:
            return tms ? State::SelectDr : State::Idle;
        case State::SelectIr:
            return tms ? State::Reset : State::CaptureIr;
        case State::CaptureIr:
            return tms ? State::Exit1Ir : State::ShiftIr;
        case State::ShiftIr:
            return tms ? State::Exit1Ir : State::ShiftIr;
        case State::Exit1Ir:
            return tms ? State::UpdateIr : State::PauseIr;
        case State::PauseIr:
            return tms ? State::Exit2Ir : State::PauseIr;
        case State::Exit2Ir:
            return tms ? State::UpdateIr : State::ShiftIr;
        case State::UpdateIr:
            return tms ? State::SelectDr : State::Idle;
    }
    return State::Reset;
}

class JtagTap : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(kVcc));
        if (vcc > kVccMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("TAP: VCC above 4 V");
        }
        const bool powered = s.Millivolts(Sock(kGnd)) == 0 && vcc >= kVccMinMv;
        if (!powered) {
            state_ = State::Reset;
            ir_ = kIdcodeInstr;
            lastTck_ = 0;
            s.Drive(Sock(kTdo), -1);
            return;
        }
        const int tck = Level(s, kTck);
        if (tck == 1 && lastTck_ == 0) Rise(Level(s, kTms), Level(s, kTdi));
        if (tck == 0 && lastTck_ == 1) {
            const bool shifting = state_ == State::ShiftDr || state_ == State::ShiftIr;
            tdo_ = shifting ? static_cast<int>(shift_ & 1) : -1;
        }
        lastTck_ = tck;
        s.Drive(Sock(kTdo), tdo_);
    }

private:
    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 1 : l;  // TMS and TDI have pull-ups
    }

    void Rise(int tms, int tdi) {
        switch (state_) {
            case State::CaptureIr:
                shift_ = 0x01;
                len_ = kIrLen;
                break;
            case State::CaptureDr:
                if (ir_ == kIdcodeInstr) {
                    shift_ = kIdCode;
                    len_ = 32;
                } else if (ir_ == kUserInstr) {
                    shift_ = user_;
                    len_ = kUserLen;
                } else {
                    shift_ = 0;
                    len_ = 1;
                }
                break;
            case State::ShiftIr:
            case State::ShiftDr:
                shift_ = (shift_ >> 1) | (static_cast<std::uint64_t>(tdi & 1) << (len_ - 1));
                break;
            case State::UpdateIr:
                ir_ = static_cast<std::uint32_t>(shift_ & ((1u << kIrLen) - 1));
                break;
            case State::UpdateDr:
                if (ir_ == kUserInstr) user_ = static_cast<std::uint32_t>(shift_ & 0xFFFF);
                break;
            default:
                break;
        }
        state_ = Next(state_, tms);
        if (state_ == State::Reset) ir_ = kIdcodeInstr;
    }

    std::vector<std::uint8_t> array_;  // a TAP has no memory array of its own
    State state_ = State::Reset;
    std::uint32_t ir_ = kIdcodeInstr;
    std::uint64_t shift_ = 0;
    int len_ = 1;
    std::uint32_t user_ = 0;
    int lastTck_ = 0;
    int tdo_ = -1;
    bool damaged_ = false;
};

const ChipModelRegistrar kRegistrar("JTAG-TAP", [] { return std::make_unique<JtagTap>(); });

}  // namespace
}  // namespace fennick::sim
