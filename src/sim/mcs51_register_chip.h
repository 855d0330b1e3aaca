// 8051-family parts behind a register logic of the parallel-port programmers
// that leads the chip's address, data and mode lines itself: the logic hands
// the chip whole steps (its programming mode, a mode code, an address or a
// step of the chip's own address counter, the end of a program strobe, a data
// read), and the chip judges its supplies from its own pins as any model does.
#pragma once

#include <cstdint>

#include "sim/board.h"
#include "sim/chip_model.h"

namespace fennick::sim {

class Mcs51RegisterChip {
public:
    virtual ~Mcs51RegisterChip() = default;
    // The programming mode is entered (on) or left; an address counter starts at 0.
    virtual void Enter(SocketPins& s, bool on) = 0;
    // The mode lines, as a code of the logic that drives them.
    virtual void Mode(SocketPins& s, int mode) = 0;
    // The address lines (the logic that latches a whole address).
    virtual void Address(SocketPins& s, std::uint32_t address) = 0;
    // One step of the chip's address counter (the logic without address lines).
    virtual void Step(SocketPins& s) = 0;
    // A program strobe of this width has ended with the byte on the data lines.
    virtual void Strobe(SocketPins& s, std::uint8_t data, std::uint64_t widthUs) = 0;
    // What the chip drives on its data lines in the mode in force.
    virtual std::uint8_t Data(SocketPins& s) = 0;
};

// Calls f(chip) for the chip of each socket on the pins that is one of these
// parts, speaking to that socket.
template <class F>
void EachRegisterChip(Board& board, F&& f) {
    if (board.SocketFaults().emptySocket) return;
    for (int n = 0; n < board.SocketCount(); ++n) {
        if (!((board.SelectedSockets() >> n) & 1u)) continue;
        auto* chip = dynamic_cast<Mcs51RegisterChip*>(board.Sock(n).chip.get());
        if (chip) board.ForSocket(n, [&] { f(*chip); });
    }
}

// The data lines of the chips on the pins: a low output wins; FFh with none.
inline std::uint8_t RegisterChipData(Board& board) {
    std::uint8_t v = 0xFF;
    EachRegisterChip(board, [&](Mcs51RegisterChip& chip) { v &= chip.Data(board); });
    return v;
}

}  // namespace fennick::sim
