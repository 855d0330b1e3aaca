// The socket positions of the byte- and word-wide memories that the memory-
// bus configurations lead to: package pins of the address, data and control
// lines of a part seated at the bottom of the socket.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/board.h"

namespace fennick::sim {

// Registers 0, 1 and 2 of the latch buses: address bits 0-7, 8-15 and
// 16-23. False for any other register.
inline bool LatchAddressByte(std::uint32_t& address, int reg, int value) {
    if (reg < 0 || reg > 2) return false;
    const int shift = 8 * reg;
    address = (address & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
    return true;
}

// The socket gate of a gang board (bit n clear selects socket n): only the
// selected sockets drive the data lines, every one when none is selected.
// The mask of the selected sockets (all of them for a gate of 0).
inline unsigned GateOutputs(Board& board, int gate) {
    const unsigned all = board.SocketCount() > 1 ? (1u << board.SocketCount()) - 1 : 1u;
    const unsigned gated = ~static_cast<unsigned>(gate) & all;
    if (board.SocketCount() > 1) board.SetOutputSockets(gated == 0 ? all : gated);
    return gated;
}

// A line driven at a level.
inline void DriveLine(Board& board, int socketPin, int level) {
    board.SetLevel(socketPin, level);
    board.SetDriver(socketPin, true);
}
// A line driven at a level, or let go for a level below 0.
inline void DriveOrRelease(Board& board, int socketPin, int level) {
    if (level < 0)
        board.SetDriver(socketPin, false);
    else
        DriveLine(board, socketPin, level);
}

struct BusLayout {
    int pins;
    std::vector<int> address;  // package pins of A0, A1, ...
    std::vector<int> data;     // D0, D1, ...
    int ce, oe, we;
};

inline const BusLayout kByte28{
    28, {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 1}, {11, 12, 13, 15, 16, 17, 18, 19}, 20, 22, 27};
inline const BusLayout kByte32{
    32, {12, 11, 10, 9, 8, 7, 6, 5, 27, 26, 23, 25, 4, 28, 29, 3, 2, 30, 1}, {13, 14, 15, 17, 18, 19, 20, 21}, 22, 24,
    31};
inline const BusLayout kWord40{40,
                               {21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38},
                               {19, 18, 17, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3},
                               2,
                               20,
                               39};

}  // namespace fennick::sim
