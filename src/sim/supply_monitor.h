// The measuring chip inside the third-generation USB programmers: an eight
// channel ADC on a two-wire bus (address A0h/A1h) that reads back the supply
// outputs. The host bit-bangs the bus through the on-board controller port
// (clock on bit 3, data on bit 4 of the port image) and samples the data line
// one bit at a time. Channel words sit at registers 2n (low) and 2n + 1.
#pragma once

#include <cstdint>

#include "sim/board.h"

namespace fennick::sim {

class SupplyMonitor {
public:
    // A new port image (both lines as the host drives them).
    void Lines(const Board& board, int image);
    // The data line as the host reads it: its own level and the chip's.
    int Data() const { return hostSda_ & chipSda_; }
    // The raw ADC word of a supply output of mv millivolts.
    static std::uint16_t RawOf(int mv);

private:
    enum class Phase { Idle, Receive, AckOut, Send, AckIn };
    void ClockRise();
    void ClockFall(const Board& board);
    std::uint8_t RegisterByte(const Board& board, int reg) const;

    int hostScl_ = 1, hostSda_ = 1, chipSda_ = 1;
    Phase phase_ = Phase::Idle;
    int bits_ = 0;
    std::uint8_t shift_ = 0;
    int byteIndex_ = 0;
    bool reading_ = false;
    bool nack_ = false;
    int reg_ = 0;
};

}  // namespace fennick::sim
