// Configuration 173 of the parallel-port programmers, our own definition: the
// register logic of the 20-pin 8051 parts without address lines in their
// programming mode (the chip counts its own address). Register 0 takes the
// mode lines; every change of register 1's level is one step of the chip's
// counter (its XTAL1 pulse); register 2 is the program strobe (3 idle, 11
// while the pulse lasts); register 4 the control (7 RST low, the programming
// mode left; 3 the mode entered with the counter at 0 and the data lines
// read; 1 the data lines driven with register 9); register 9 the byte to
// program and, read, the chip's data lines. Other values are errors; 0 is the
// programmer's reset.
#include <cstdint>
#include <string>

#include "sim/latch_logic.h"
#include "sim/mcs51_register_chip.h"

namespace fennick::sim {
namespace {

constexpr int kRegMode = 0, kRegStep = 1, kRegStrobe = 2, kRegControl = 4, kRegData = 9;
constexpr int kStrobeIdle = 3, kStrobePulse = 11;
constexpr int kCtlReset = 0, kCtlRstLow = 7, kCtlRead = 3, kCtlDataOut = 1;

class Mcs51CounterLogic : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kRegMode:
                EachRegisterChip(board, [&](Mcs51RegisterChip& c) { c.Mode(board, value); });
                return true;
            case kRegStep: {
                const int level = value & 1;
                if (value > 1) board.Error("mcs51 counter logic: step value " + std::to_string(value));
                if (level != stepLevel_ && inMode_)
                    EachRegisterChip(board, [&](Mcs51RegisterChip& c) { c.Step(board); });
                stepLevel_ = level;
                return true;
            }
            case kRegStrobe:
                Strobe(board, value);
                return true;
            case kRegControl:
                Control(board, value);
                return true;
            case kRegData:
                data_ = static_cast<std::uint8_t>(value);
                return true;
            default:
                return false;
        }
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kRegData) return false;
        if (control_ == kCtlDataOut)
            *value = data_;  // the logic's own drivers
        else
            *value = inMode_ ? RegisterChipData(board) : 0xFF;
        return true;
    }

private:
    void Strobe(Board& board, int value) {
        if (value == kStrobePulse) {
            if (control_ != kCtlDataOut) board.Error("mcs51 counter logic: program strobe without the data driven");
            pulseFrom_ = board.NowUs();
        } else if (value == kStrobeIdle || value == 0) {
            if (strobe_ == kStrobePulse) {
                const std::uint64_t width = board.NowUs() - pulseFrom_;
                EachRegisterChip(board, [&](Mcs51RegisterChip& c) { c.Strobe(board, data_, width); });
            }
        } else {
            board.Error("mcs51 counter logic: strobe value " + std::to_string(value));
            return;
        }
        strobe_ = value;
    }

    void Control(Board& board, int value) {
        switch (value) {
            case kCtlReset:
            case kCtlRstLow:
                if (inMode_) EachRegisterChip(board, [&](Mcs51RegisterChip& c) { c.Enter(board, false); });
                inMode_ = false;
                break;
            case kCtlRead:
            case kCtlDataOut:
                if (!inMode_) EachRegisterChip(board, [&](Mcs51RegisterChip& c) { c.Enter(board, true); });
                inMode_ = true;
                break;
            default:
                board.Error("mcs51 counter logic: control value " + std::to_string(value));
                return;
        }
        control_ = value;
    }

    int control_ = kCtlReset, strobe_ = 0, stepLevel_ = 0;
    std::uint8_t data_ = 0xFF;
    bool inMode_ = false;
    std::uint64_t pulseFrom_ = 0;
};

const LatchLogicRegistrar kRegistrar({173}, [](int) { return std::make_unique<Mcs51CounterLogic>(); });

}  // namespace
}  // namespace fennick::sim
