// The handshake configurations of the parallel-port programmers' bus-register
// frame (our own definition; the programmer's logic images are not here).
// They lead to a 28-pin DIP (package pin n on socket pin n + 10):
//   handshake lines H0-H7 out on package pins 1-8, the return lines R0-R7
//   in on 18-25, data D0-D7 out on 9-13 and 15-17, the data strobe on 26.
// Register 4: 1 the lines driven (H from register 3, the strobe high, the
// data let go), 3 the same with a register-6 write driving the data and
// pulsing the strobe low; before the first control value every line is let
// go. Register 3 drives the handshake lines; its read samples the return
// lines:
//   288 the plain handshake: bit 0 reads the complement of R0 (the
//       acknowledge line), bits 1-7 R1-R7;
//   289 the echo handshake: R0-R7 as they are.
// Register 7 (the page strobe), registers 0-2, 5 and 8-10 keep what was
// written. Values past the registers' byte are errors. With the socket
// empty the return lines float high.
#include <array>
#include <string>

#include "sim/latch_logic.h"
#include "sim/logic/memory_bus_layouts.h"

namespace fennick::sim {
namespace {

constexpr int kGate = 3, kControl = 4, kData = 6, kLastReg = 10;
constexpr int kCtlRest = 1, kCtlHandshake = 3;
constexpr int kPlain = 288;

constexpr int Dip28(int pin) { return pin + 10; }
constexpr std::array<int, 8> kHandshakePins = {Dip28(1), Dip28(2), Dip28(3), Dip28(4),
                                               Dip28(5), Dip28(6), Dip28(7), Dip28(8)};
constexpr std::array<int, 8> kReturnPins = {Dip28(18), Dip28(19), Dip28(20), Dip28(21),
                                            Dip28(22), Dip28(23), Dip28(24), Dip28(25)};
constexpr std::array<int, 8> kDataPins = {Dip28(9),  Dip28(10), Dip28(11), Dip28(12),
                                          Dip28(13), Dip28(15), Dip28(16), Dip28(17)};
constexpr int kStrobe = Dip28(26);

class RegisterHandshakeBus : public LatchLogic {
public:
    explicit RegisterHandshakeBus(int number) : number_(number) {}

    bool Write(Board& board, int reg, int value) override {
        if (reg > kLastReg) return false;
        if (value < 0 || value > 0xFF)
            board.Error("bus register " + std::to_string(reg) + " value " + std::to_string(value));
        regs_[static_cast<std::size_t>(reg)] = value & 0xFF;
        board.Note(TraceKind::Register, reg, value, "bus register");
        if (reg == kControl && value != kCtlRest && value != kCtlHandshake && value != 0)
            board.Error("handshake bus: control value " + std::to_string(value));
        if (reg == kGate || reg == kControl) Lines(board, Cycle::None);
        if (reg == kData && regs_[kControl] == kCtlHandshake) {
            Lines(board, Cycle::Strobe);
            Lines(board, Cycle::Hold);
            Lines(board, Cycle::None);
        }
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kGate) return false;  // the programmer's own registers (its identity among them)
        int v = 0;
        for (std::size_t i = 0; i < kReturnPins.size(); ++i)
            if (board.ReadLevel(kReturnPins[i])) v |= 1 << i;
        *value = number_ == kPlain ? v ^ 1 : v;
        return true;
    }

private:
    // Strobe: the data out with the strobe low; Hold: the strobe back up, the
    // data still out (the target takes them at that edge).
    enum class Cycle { None, Strobe, Hold };

    void Lines(Board& board, Cycle cycle) {
        const bool strobe = cycle == Cycle::Strobe, data = cycle != Cycle::None;
        const int control = regs_[kControl];
        const bool driven = control == kCtlRest || control == kCtlHandshake;
        board.HoldChanges(true);
        for (std::size_t i = 0; i < kHandshakePins.size(); ++i)
            DriveOrRelease(board, kHandshakePins[i], driven ? (regs_[kGate] >> i) & 1 : -1);
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            DriveOrRelease(board, kDataPins[i], driven && data ? (regs_[kData] >> i) & 1 : -1);
        DriveOrRelease(board, kStrobe, driven ? (strobe ? 0 : 1) : -1);
        for (int pin : kReturnPins) DriveOrRelease(board, pin, -1);
        board.HoldChanges(false);
    }

    int number_;
    std::array<int, kLastReg + 1> regs_{};
};

const LatchLogicRegistrar kRegistrar({288, 289},
                                     [](int number) { return std::make_unique<RegisterHandshakeBus>(number); });

}  // namespace
}  // namespace fennick::sim
