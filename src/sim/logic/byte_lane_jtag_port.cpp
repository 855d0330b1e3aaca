// The byte-lane JTAG configuration of the parallel-port programmers: the
// low registers drive a JTAG port with an eight-bit data port beside it, on
// the socket pins the USB programmers drive by hand (TCK 11, the strobe 12,
// TDO 14, TDI 15, TMS 16, the lanes 26-33). Register 0 enables the port
// (bit 1; 0 releases every line) and turns the lanes round for reading
// (bit 0); register 1 carries TCK (bit 0), TDI (bit 1) and TMS (bit 2);
// register 4 the strobe (5 and 3 drive it high, 1 low, anything else
// releases it); register 9 drives the lanes (255 releases them) and reads
// them; register 10, bit 0, reads TDO. The rest of the bus registers take
// only the programmer's reset to 0. Once loaded, the configuration leaves
// TDO and the programming-supply pin 13 undriven.
#include <string>

#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kRegControl = 0, kRegJtag = 1, kRegStrobe = 4, kRegLanes = 9, kRegTdo = 10, kLastBusReg = 11;
constexpr int kTck = 11, kStrobe = 12, kVppPin = 13, kTdo = 14, kTdi = 15, kTms = 16, kFirstLane = 26, kLanes = 8;
constexpr int kEnable = 0x02, kTurnRound = 0x01;
constexpr int kReleased = 255;

class ByteLaneJtagPort : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kRegControl:
                control_ = value;
                break;
            case kRegJtag:
                jtag_ = value;
                break;
            case kRegStrobe:
                strobe_ = value;
                break;
            case kRegLanes:
                lanes_ = value & 0xFF;
                break;
            default:
                if (reg > kLastBusReg) return false;
                if (value != 0) board.Error("byte-lane port register " + std::to_string(reg));
                return true;
        }
        Lines(board);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg == kRegTdo) {
            *value = board.ReadLevel(kTdo) == 1 ? 1 : 0;
            return true;
        }
        if (reg == kRegLanes) {
            int v = 0;
            for (int k = 0; k < kLanes; ++k)
                if (board.ReadLevel(kFirstLane + k) == 1) v |= 1 << k;
            *value = v;
            return true;
        }
        return false;
    }

    // Loaded, the configuration takes the port's socket pins over from the
    // pin latches: TDO and the programming-supply pin stay undriven.
    void Loaded(Board& board, int) override {
        board.SetDriver(kTdo, false);
        board.SetDriver(kVppPin, false);
        Lines(board);
    }

private:
    void Drive(Board& board, int pin, int level) {
        if (level >= 0) board.SetLevel(pin, level);
        board.SetDriver(pin, level >= 0);
    }
    void Lines(Board& board) {
        const bool on = control_ & kEnable;
        Drive(board, kTms, on ? (jtag_ >> 2) & 1 : -1);
        Drive(board, kTdi, on ? (jtag_ >> 1) & 1 : -1);
        Drive(board, kTck, on ? jtag_ & 1 : -1);
        Drive(board, kStrobe, !on ? -1 : strobe_ == 5 || strobe_ == 3 ? 1 : strobe_ == 1 ? 0 : -1);
        const bool lanesOut = on && !(control_ & kTurnRound) && lanes_ != kReleased;
        for (int k = 0; k < kLanes; ++k) Drive(board, kFirstLane + k, lanesOut ? (lanes_ >> k) & 1 : -1);
    }

    int control_ = 0, jtag_ = 0, strobe_ = 0, lanes_ = kReleased;
};

const LatchLogicRegistrar kRegistrar({218}, [](int) { return std::make_unique<ByteLaneJtagPort>(); });

}  // namespace
}  // namespace fennick::sim
