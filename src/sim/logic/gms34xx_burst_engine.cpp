// Configurations 234, 235 and 236 of the parallel-port programmers, our own
// definition: the burst engine of the GMS34xx parts in DIP16, DIP20 and
// DIP24. The lines lead to the socket pins the USB models drive for the same
// packages (four mode lines, six data lines, the clock and the reset pin):
// - register 0: the mode lines (bits 0-3);
// - register 1: a burst of that many clock pulses (high, then low), run to
//   its end at once, so the busy bit 7 of register 3 is never seen set;
// - register 3: the byte for data lines 0-5, which drives them when
//   register 4 is 1; read, the data lines' levels (bit 5 line 5);
// - register 4: the line control. Bit 0 drives the mode and clock lines,
//   bit 2 holds the reset pin low; 5 (power-up and power-down), 1 (drive),
//   3 (read: data lines released) and 0 (everything released). Writing it
//   releases the data lines until register 3 is written again;
// - register 5: the clock speed (kept; the simulated clock has no speed).
// The supplies are the programmer's own switches.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

struct EnginePins {
    std::array<int, 4> mode;
    std::array<int, 6> data;
    int clock, reset;
};

constexpr EnginePins k16{{19, 20, 21, 22}, {23, 24, 25, 26, 27, 28}, 31, 17};
constexpr EnginePins k20{{15, 16, 17, 18}, {19, 20, 21, 22, 23, 24}, 27, 29};
constexpr EnginePins k24{{19, 20, 21, 22}, {23, 26, 27, 28, 29, 30}, 35, 13};

constexpr int kRegMode = 0, kRegBurst = 1, kRegData = 3, kRegLines = 4, kRegSpeed = 5;
constexpr int kLinesOn = 0x01, kLinesRead = 0x02, kLinesReset = 0x04;

class Gms34xxBurstEngine : public LatchLogic {
public:
    explicit Gms34xxBurstEngine(const EnginePins& p) : p_(p) {}

    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kRegMode:
                if (value & ~0x0F) return Bad(board, "mode", value);
                mode_ = value;
                break;
            case kRegBurst:
                if (value < 0 || value > 0xFF) return Bad(board, "burst", value);
                Lines(board);
                if (lines_ & kLinesOn)
                    for (int i = 0; i < value; ++i) {
                        board.SetLevel(p_.clock, 1);
                        board.SetLevel(p_.clock, 0);
                    }
                return true;
            case kRegData:
                if (value & ~0x3F) return Bad(board, "data", value);
                data_ = value;
                dataOn_ = lines_ == kLinesOn;
                break;
            case kRegLines:
                if (value != 0 && value != 1 && value != 3 && value != 5) return Bad(board, "line control", value);
                lines_ = value;
                dataOn_ = false;
                break;
            case kRegSpeed:
                speed_ = value;
                return true;
            default:
                return false;
        }
        Lines(board);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kRegData) return false;
        int v = 0;
        for (std::size_t i = 0; i < p_.data.size(); ++i)
            if (board.ReadLevel(p_.data[i])) v |= 1 << i;
        *value = v;
        return true;
    }

    void Loaded(Board& board, int) override { Lines(board); }

private:
    static bool Bad(Board& board, const char* what, int value) {
        board.Error(std::string("GMS34xx burst engine: ") + what + " value " + std::to_string(value));
        return true;
    }
    static void Drive(Board& b, int pin, bool on, int level) {
        if (on) b.SetLevel(pin, level);
        b.SetDriver(pin, on);
    }
    void Lines(Board& b) const {
        const bool on = lines_ & kLinesOn;
        for (std::size_t i = 0; i < p_.mode.size(); ++i) Drive(b, p_.mode[i], on, (mode_ >> i) & 1);
        Drive(b, p_.clock, on, 0);
        Drive(b, p_.reset, (lines_ & kLinesReset) != 0, 0);
        for (std::size_t i = 0; i < p_.data.size(); ++i) Drive(b, p_.data[i], dataOn_, (data_ >> i) & 1);
    }

    const EnginePins& p_;
    int mode_ = 0, data_ = 0, lines_ = 0, speed_ = 0;
    bool dataOn_ = false;
};

const LatchLogicRegistrar kRegistrar({234, 235, 236}, [](int number) -> std::unique_ptr<LatchLogic> {
    return std::make_unique<Gms34xxBurstEngine>(number == 234 ? k16 : number == 235 ? k20 : k24);
});

}  // namespace
}  // namespace fennick::sim
