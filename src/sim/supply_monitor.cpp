#include "sim/supply_monitor.h"

#include <cmath>

namespace fennick::sim {
namespace {

constexpr int kAddress = 0x50;  // A0h for writes, A1h for reads
// Channel word n reads this board supply channel (0: none).
constexpr int kWordChannel[8] = {0, 2, 3, 4, 0, 0, 0, 1};

// The measuring chain's scale: counts per level, the ADC's own curve, in
// factors of 1/1000 count per 0.1 V at the levels given.
struct Point {
    int level, factor;
};
constexpr Point kCurve[] = {{14, 257}, {15, 263}, {50, 318}, {100, 332}, {150, 338}, {200, 341}, {250, 344}};

// The factor of a level in 0.1 V, interpolated between the points and
// rounded as the chain's table holds it.
int FactorAt(int level) {
    if (level <= kCurve[0].level) return kCurve[0].factor;
    for (std::size_t i = 1; i < std::size(kCurve); ++i)
        if (level <= kCurve[i].level) {
            const Point a = kCurve[i - 1], b = kCurve[i];
            const int num = (b.factor - a.factor) * (level - a.level), den = b.level - a.level;
            return a.factor + (2 * num + den) / (2 * den);
        }
    return kCurve[std::size(kCurve) - 1].factor;
}

}  // namespace

std::uint16_t SupplyMonitor::RawOf(int mv) {
    if (mv <= 0) return 0;
    // Rounded up, so that the host's scaling, which cuts, gives the level back.
    const int level = (mv + 50) / 100;
    return static_cast<std::uint16_t>(std::ceil(mv * 10.0 / FactorAt(level)));
}

std::uint8_t SupplyMonitor::RegisterByte(const Board& board, int reg) const {
    const int word = (reg / 2) & 7;
    const int channel = kWordChannel[word];
    const std::uint16_t raw = channel ? RawOf(board.SupplyMillivolts(channel)) : 0;
    return static_cast<std::uint8_t>(reg % 2 ? raw >> 8 : raw & 0xFF);
}

void SupplyMonitor::Lines(const Board& board, int image) {
    const int scl = (image >> 3) & 1, sda = (image >> 4) & 1;
    const int before = Data();
    const int prevScl = hostScl_;
    hostScl_ = scl;
    hostSda_ = sda;
    if (prevScl && scl) {
        // The data line changing while the clock is high: start or stop.
        if (before && !Data()) {
            phase_ = Phase::Receive;
            bits_ = 0;
            shift_ = 0;
            byteIndex_ = 0;
            chipSda_ = 1;
        } else if (!before && Data()) {
            phase_ = Phase::Idle;
            chipSda_ = 1;
        }
        return;
    }
    if (!prevScl && scl) ClockRise();
    if (prevScl && !scl) ClockFall(board);
}

void SupplyMonitor::ClockRise() {
    if (phase_ == Phase::Receive) {
        shift_ = static_cast<std::uint8_t>((shift_ << 1) | Data());
        ++bits_;
    } else if (phase_ == Phase::AckIn) {
        nack_ = Data() != 0;
    }
}

void SupplyMonitor::ClockFall(const Board& board) {
    switch (phase_) {
        case Phase::Idle:
            break;
        case Phase::Receive:
            if (bits_ < 8) break;
            if (byteIndex_ == 0) {
                if ((shift_ >> 1) != kAddress) {
                    phase_ = Phase::Idle;  // another chip's address: no acknowledge
                    break;
                }
                reading_ = shift_ & 1;
            } else if (!reading_ && byteIndex_ == 1) {
                reg_ = shift_;
            }
            ++byteIndex_;
            chipSda_ = 0;
            phase_ = Phase::AckOut;
            break;
        case Phase::AckOut:
            chipSda_ = 1;
            bits_ = 0;
            shift_ = 0;
            if (reading_) {
                shift_ = RegisterByte(board, reg_++);
                phase_ = Phase::Send;
                chipSda_ = (shift_ >> 7) & 1;
            } else {
                phase_ = Phase::Receive;
            }
            break;
        case Phase::Send:
            ++bits_;
            if (bits_ == 8) {
                chipSda_ = 1;
                phase_ = Phase::AckIn;
            } else {
                chipSda_ = (shift_ >> (7 - bits_)) & 1;
            }
            break;
        case Phase::AckIn:
            if (nack_) {
                phase_ = Phase::Idle;
                chipSda_ = 1;
            } else {
                shift_ = RegisterByte(board, reg_++);
                bits_ = 0;
                phase_ = Phase::Send;
                chipSda_ = (shift_ >> 7) & 1;
            }
            break;
    }
}

}  // namespace fennick::sim
