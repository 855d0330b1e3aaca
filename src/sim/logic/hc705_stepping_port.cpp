// Parallel-port logic configuration 708, our own definition (a stand-in) for
// the 8 KB 68HC705 resident routine that steps its own address: the
// programmer's side of the part's boot ROM and of the routine's byte port,
// on the pins that the stepping part of chips/hc_loader_target.cpp takes.
//
//   register 0 written: 122 holds RESET (socket pin 11) low; 127 releases
//     it and lets go of the byte port; 123 releases it and drives register
//     7 on the port; 0 holds RESET low and lets go of every line. Read: the
//     port's levels (socket pins 25, bit 0, to 32).
//   register 1 written, while RESET is released: one asynchronous frame on
//     the boot ROM's serial input (pin 13; start bit, eight data bits least
//     significant first, stop bit, 104 us a bit on the virtual clock).
//     Read: bit 0 the routine's busy line (pin 15).
//   register 3: bit 0 the strobe (pin 14).
//   register 7: the byte for the port.
// Values past a byte are errors; other registers are the programmer's own.
#include <array>
#include <string>

#include "sim/board.h"
#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kReset = 11, kRxd = 13, kStrobe = 14, kBusy = 15;
constexpr std::array<int, 8> kPort{25, 26, 27, 28, 29, 30, 31, 32};
constexpr int kControl = 0, kSerial = 1, kStrobeReg = 3, kPortReg = 7;
constexpr int kHold = 122, kRun = 127, kDrive = 123, kOff = 0;
constexpr std::uint64_t kBitUs = 104;

class Hc705SteppingPort : public LatchLogic {
public:
    bool Write(Board& b, int reg, int value) override {
        if (value < 0 || value > 0xFF) b.Error("routine port register " + std::to_string(reg) + " value " + std::to_string(value));
        b.Note(TraceKind::Register, reg, value, "routine port");
        switch (reg) {
            case kControl:
                if (value != kHold && value != kRun && value != kDrive && value != kOff)
                    b.Error("routine port control " + std::to_string(value));
                control_ = value;
                Lines(b);
                return true;
            case kSerial:
                if (control_ == kRun || control_ == kDrive) Frame(b, static_cast<std::uint8_t>(value));
                return true;
            case kStrobeReg:
                b.SetDriver(kStrobe, true);
                b.SetLevel(kStrobe, value & 1);
                return true;
            case kPortReg:
                port_ = value & 0xFF;
                Lines(b);
                return true;
            default:
                return false;  // the programmer's own registers
        }
    }

    bool Read(Board& b, int reg, int* value) override {
        if (reg == kControl) {
            int v = 0;
            for (std::size_t i = 0; i < kPort.size(); ++i) v |= b.ReadLevel(kPort[i]) << i;
            return *value = v, true;
        }
        if (reg == kSerial) return *value = b.ReadLevel(kBusy), true;
        return false;
    }

private:
    void Lines(Board& b) {
        const bool held = control_ == kHold || control_ == kOff;
        b.SetDriver(kReset, control_ != kOff);
        b.SetLevel(kReset, held ? 0 : 1);
        b.SetDriver(kRxd, control_ != kOff);
        b.SetLevel(kRxd, 1);
        if (control_ == kOff) b.SetDriver(kStrobe, false);
        b.SetDriver(kBusy, false);  // the routine's output
        const bool drive = control_ == kDrive;
        for (std::size_t i = 0; i < kPort.size(); ++i) {
            b.SetDriver(kPort[i], drive);
            if (drive) b.SetLevel(kPort[i], (port_ >> i) & 1);
        }
    }

    void Frame(Board& b, std::uint8_t byte) {
        const auto bit = [&b](int level) {
            b.SetLevel(kRxd, level);
            b.Clock().Advance(kBitUs);
            b.TimePassed();
        };
        bit(0);
        for (int i = 0; i < 8; ++i) bit((byte >> i) & 1);
        bit(1);
    }

    int control_ = kOff, port_ = 0;
};

const LatchLogicRegistrar kRegistrar({708}, [](int) { return std::make_unique<Hc705SteppingPort>(); });

}  // namespace
}  // namespace fennick::sim
