// The two-wire byte link of the serially programmed 8051 parts: one data
// line and one clock, every byte least significant bit first. The link keeps
// the bit order and the count; the family says how a bit goes onto the data
// line, how it is clocked, how the line is let go and what wait ends a byte,
// since each part clocks on its own edge and with its own pauses.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

struct LsbTwoWire {
    std::function<void(int bit)> Put;  // the data line(s) to the bit (0, 1)
    std::function<void()> Clock;       // the clock of one bit sent
    std::function<void()> Release;     // the data line(s) let go after a byte
    std::function<void()> After;       // the wait that ends a byte
    // One bit in: clocks it and samples the data line (direct models; the
    // queued ones answer 0 and decode the samples later).
    std::function<int()> Sample;
};

// Bits 0..7 of the byte out, each put and clocked; then Release and After.
void LsbSendByte(const LsbTwoWire& link, std::uint8_t byte);
// Eight bits in through Sample, the first into bit 0; then After.
std::uint8_t LsbReadByte(const LsbTwoWire& link);
// A byte rebuilt from eight samples of the read-back, the i-th giving bit i.
std::uint8_t LsbByteOfSamples(const std::function<int()>& sample);

}  // namespace fennick
