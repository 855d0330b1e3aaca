// Loading a logic configuration into a USB programmer's FPGA, and the stream
// forms of the two generations.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fennick {

// Models 4 to 7: every image byte becomes 16 bytes, bit j (least significant
// first) in byte 2j; the byte after each carries no data and is sent as 0.
std::vector<std::uint8_t> LogicStreamGen2(std::span<const std::uint8_t> image);
// Models 8 and 9: each 16-bit little-endian word bit-reversed; an odd last
// byte goes unchanged.
std::vector<std::uint8_t> LogicStreamGen3(std::span<const std::uint8_t> image);

int LogicStreamSend(std::span<const std::uint8_t> stream);
int DownLogicY2(int n);
int DownLogicY3(int n);

// The USB identity check of the vector: the connection has read the image.
int RdIdentUsb(int bits);
void ResultLedUsb(int result);

// Puts the routines above into the binding of models 4 to 9.
void RegisterUsbLogicRoutines();

}  // namespace fennick
