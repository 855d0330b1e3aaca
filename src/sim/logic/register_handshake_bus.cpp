// Bus-register configurations of the parallel-port programmers for which no
// chip model exists here: they take the frame's registers 0-10 and keep
// what was written, so that a record's register steps can be followed.
//   288 the handshake set of the device-size pass: register 3 reads back
//       the complement of bit 0 of its last write (the acknowledge line of
//       the plain handshake);
//   289 the handshake set that echoes register 3 (the nibble and 55h/AAh
//       handshakes).
// Values past the registers' byte are errors. With the socket empty the
// reads give FFh (nothing drives the lines).
#include <array>
#include <string>

#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kGate = 3, kLastReg = 10;

class RegisterHandshakeBus : public LatchLogic {
public:
    explicit RegisterHandshakeBus(int number) : number_(number) {}

    bool Write(Board& board, int reg, int value) override {
        if (reg > kLastReg) return false;
        if (value < 0 || value > 0xFF)
            board.Error("bus register " + std::to_string(reg) + " value " + std::to_string(value));
        regs_[static_cast<std::size_t>(reg)] = value & 0xFF;
        board.Note(TraceKind::Register, reg, value, "bus register");
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        // With the socket empty nothing answers: the lines read high.
        const bool answers = !board.SocketFaults().emptySocket;
        const int v = answers ? regs_[static_cast<std::size_t>(reg > kLastReg ? 0 : reg)] : 0xFF;
        if (reg == kGate && number_ == 288) return *value = answers ? (~v & 1) | (v & 0xFE) : v, true;
        if (reg == kGate && number_ == 289) return *value = v, true;
        return false;  // the programmer's own registers (its identity among them)
    }

private:
    int number_;
    std::array<int, kLastReg + 1> regs_{};
};

const LatchLogicRegistrar kRegistrar({288, 289},
                                     [](int number) { return std::make_unique<RegisterHandshakeBus>(number); });

}  // namespace
}  // namespace fennick::sim
