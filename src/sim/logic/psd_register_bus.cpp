// Configuration 154 of the parallel-port programmers, our own definition: the
// register logic of the PSD3xx programming adapter. The lines lead to the
// socket pins the USB models drive for the same parts:
// - registers 0, 1 and 2: the address lines, register 0 on socket pins 25-32,
//   register 1 on 33-35 and 37-41, bits 0-2 of register 2 on 42-44;
// - register 4: the control lines, bit 0 pin 24 (low reads the addressed
//   cell), bit 1 pin 15 (low selects the configuration registers for a
//   pulse), bit 2 pin 5; bits 3 and 4 stay set (idle 31);
// - register 5: the line drivers. Bit 4 set (19) releases every line; else
//   the address and control lines are driven, bit 1 set (3) leaves the data
//   lines as inputs, bit 1 clear (1) drives them with register 9, and bit 7
//   (129) raises pin 45, the program pulse, for as long as it stays set;
// - register 9: the byte for the data lines; read, the data lines' levels.
// The programming voltages on pins 3 and 4 are the programmer's own
// switches. 0 in registers 4 and 5 is the programmer's reset: released.
#include <array>
#include <cstdint>
#include <string>

#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegControl = 4, kRegDrivers = 5, kRegData = 9;
constexpr std::array<int, 19> kAddrPins = {25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                           35, 37, 38, 39, 40, 41, 42, 43, 44};
constexpr std::array<int, 8> kDataPins = {23, 22, 21, 20, 19, 18, 17, 16};
constexpr int kPinRead = 24, kPinSelect = 15, kPinReset = 5, kPinPulse = 45;
constexpr int kControlFixed = 0x18;
constexpr int kDriversIdle = 0x10, kDataIn = 0x02, kPulse = 0x80;

class PsdRegisterBus : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kRegAddr0:
            case kRegAddr1:
            case kRegAddr2:
                addr_[static_cast<std::size_t>(reg)] = value & 0xFF;
                break;
            case kRegControl:
                if (value != 0 && (value & ~0x1F || (value & kControlFixed) != kControlFixed)) {
                    board.Error("psd register logic: control value " + std::to_string(value));
                    return true;
                }
                control_ = value == 0 ? 0x1F : value;
                break;
            case kRegDrivers:
                if (value != 0 && value != 19 && value != 3 && value != 1 && value != 129) {
                    board.Error("psd register logic: driver value " + std::to_string(value));
                    return true;
                }
                drivers_ = value == 0 ? kDriversIdle : value;
                break;
            case kRegData:
                data_ = value & 0xFF;
                break;
            default:
                return false;
        }
        Lines(board);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kRegData) return false;
        int v = 0;
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            if (board.ReadLevel(kDataPins[i])) v |= 1 << i;
        *value = v;
        return true;
    }

    void Loaded(Board& board, int) override { Lines(board); }

private:
    static void Drive(Board& b, int pin, bool on, int level) {
        if (on) b.SetLevel(pin, level);
        b.SetDriver(pin, on);
    }

    void Lines(Board& b) const {
        const bool on = !(drivers_ & kDriversIdle);
        for (std::size_t i = 0; i < kAddrPins.size(); ++i) {
            const int reg = i < 8 ? 0 : i < 16 ? 1 : 2;
            const int bit = static_cast<int>(i < 8 ? i : i < 16 ? i - 8 : i - 16);
            Drive(b, kAddrPins[i], on, (addr_[static_cast<std::size_t>(reg)] >> bit) & 1);
        }
        Drive(b, kPinRead, on, control_ & 1);
        Drive(b, kPinSelect, on, (control_ >> 1) & 1);
        Drive(b, kPinReset, on, (control_ >> 2) & 1);
        Drive(b, kPinPulse, on, on && (drivers_ & kPulse) ? 1 : 0);
        const bool data = on && !(drivers_ & kDataIn);
        for (std::size_t i = 0; i < kDataPins.size(); ++i) Drive(b, kDataPins[i], data, (data_ >> i) & 1);
    }

    std::array<int, 3> addr_{};
    int control_ = 0x1F, drivers_ = kDriversIdle, data_ = 0xFF;
};

const LatchLogicRegistrar kRegistrar({154}, [](int) { return std::make_unique<PsdRegisterBus>(); });

}  // namespace
}  // namespace fennick::sim
