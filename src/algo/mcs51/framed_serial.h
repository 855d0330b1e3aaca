// The start/stop-bit framed serial link of the 8051 parts that are programmed
// through a clock the programmer drives edge by edge, one bidirectional data
// line and a frame line that marks command frames. Host frames carry a start
// bit (data low), eight bits least significant first and a stop bit (data
// high), one clock each; the part answers its eight bits most significant
// first on our clocks. Each family keeps its own pins, its own order of the
// command frame's start and its own read frame around these pieces.
#pragma once

#include <cstdint>

namespace fennick {

struct FramedLink {
    int data = 0, frame = 0, clock = 0;
    // The command frame's start: the data line low before the frame line
    // (else the frame line first).
    bool dataLowFirst = false;
};

// n clocks: the clock line high, then low.
void LinkClk(const FramedLink& link, int n);
// Start bit with the frame line low, the frame line high again, the eight
// bits, the frame line released, the stop bit, the data line released.
void LinkCmd(const FramedLink& link, std::uint8_t command);
// Start bit, the eight bits, stop bit, the data line released.
void LinkByte(const FramedLink& link, std::uint8_t byte);
// The command frame, 3 clocks, the address's bits 15..8 and 7..0 in two data
// frames.
void LinkAddrCmd(const FramedLink& link, std::uint8_t command, std::uint32_t address);
// 24 clocks, the frame line low, 24 clocks, the frame line high, 24 clocks.
void LinkGap(const FramedLink& link);
// Eight times one clock and a read of the data line, the first read being
// bit 7; the byte on the direct programmers (OpState.read_d too), 0 on the
// queued ones, where LinkRdBack decodes the eight reads.
std::uint32_t LinkSampleByte(const FramedLink& link);
std::uint32_t LinkRdBack(const FramedLink& link);

}  // namespace fennick
