// Configuration 104 of the parallel-port programmers, our own definition: the
// register logic of the small 8051 EPROM parts (the 87C75x kind), which
// leads the chip's address, data and mode lines itself. Register 0 takes the
// low address byte, or the high byte while register 3 holds 63h; registers 1
// and 2 the mode lines, latched when register 3 goes from 73h to 63h;
// register 9 the byte to program and, read, the chip's data lines. Register 3:
// 47h the power-up state (programming mode off), 43h idle in the programming
// mode, 42h the data driven, C2h the program strobe for as long as it stands.
// Any other value of register 3 is an error; 0 is the programmer's reset.
#include <cstdint>
#include <string>

#include "sim/latch_logic.h"
#include "sim/mcs51_register_chip.h"

namespace fennick::sim {
namespace {

constexpr int kRegAddr = 0, kRegMode = 1, kRegMode2 = 2, kRegControl = 3, kRegData = 9;
constexpr int kCtlReset = 0, kCtlPowerUp = 0x47, kCtlIdle = 0x43, kCtlModeLatch = 0x73, kCtlModeHeld = 0x63,
              kCtlPgmSetup = 0x42, kCtlPgmPulse = 0xC2;

class Mcs51SequencedLogic : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kRegAddr:
                if (control_ == kCtlModeHeld)
                    high_ = value & 0xFF;
                else
                    low_ = value & 0xFF;
                EachRegisterChip(board, [&](Mcs51RegisterChip& c) {
                    c.Address(board, static_cast<std::uint32_t>(high_ << 8 | low_));
                });
                return true;
            case kRegMode:
                mode1_ = value & 0xFF;
                return true;
            case kRegMode2:
                mode2_ = value & 0xFF;
                return true;
            case kRegData:
                data_ = static_cast<std::uint8_t>(value);
                return true;
            case kRegControl:
                Control(board, value);
                return true;
            default:
                return false;
        }
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kRegData) return false;
        *value = inMode_ ? RegisterChipData(board) : 0xFF;
        return true;
    }

private:
    void Control(Board& board, int value) {
        const int was = control_;
        switch (value) {
            case kCtlReset:
            case kCtlPowerUp:
                if (inMode_) EachRegisterChip(board, [&](Mcs51RegisterChip& c) { c.Enter(board, false); });
                inMode_ = false;
                break;
            case kCtlIdle:
            case kCtlModeLatch:
            case kCtlModeHeld:
            case kCtlPgmSetup:
                if (!inMode_) EachRegisterChip(board, [&](Mcs51RegisterChip& c) { c.Enter(board, true); });
                inMode_ = true;
                if (value == kCtlModeHeld && was == kCtlModeLatch)
                    EachRegisterChip(board, [&](Mcs51RegisterChip& c) { c.Mode(board, mode1_ << 8 | mode2_); });
                if (value == kCtlPgmSetup && was == kCtlPgmPulse) {
                    const std::uint64_t width = board.NowUs() - pulseFrom_;
                    EachRegisterChip(board, [&](Mcs51RegisterChip& c) { c.Strobe(board, data_, width); });
                }
                break;
            case kCtlPgmPulse:
                if (was != kCtlPgmSetup) board.Error("mcs51 register logic: program strobe without the data driven");
                pulseFrom_ = board.NowUs();
                break;
            default:
                board.Error("mcs51 register logic: control code " + std::to_string(value));
                return;
        }
        control_ = value;
    }

    int control_ = kCtlReset, mode1_ = 0, mode2_ = 0, high_ = 0, low_ = 0;
    std::uint8_t data_ = 0xFF;
    bool inMode_ = false;
    std::uint64_t pulseFrom_ = 0;
};

const LatchLogicRegistrar kRegistrar({104}, [](int) { return std::make_unique<Mcs51SequencedLogic>(); });

}  // namespace
}  // namespace fennick::sim
