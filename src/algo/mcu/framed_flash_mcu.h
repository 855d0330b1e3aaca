// Flash microcontrollers programmed through their on-chip programming
// firmware over a clocked three-wire serial link (algorithm 457). Every
// exchange is a frame (start byte, length, data, checksum, end byte); the
// chip erases, blank-checks, programs and verifies whole 1024-byte blocks by
// itself, and the host evaluates its status frames.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fennick {

inline constexpr int kAlgoFramedFlash = 457;
inline constexpr std::uint32_t kFramedBlock = 1024;

// Frame bytes.
inline constexpr std::uint8_t kSoh = 0x01, kStx = 0x02, kEtx = 0x03, kEtb = 0x17;

// SUM of a frame: (0 - LEN - data) mod 256, LEN at its true value (256 and
// 0 give the same sum).
std::uint8_t FrameSum_457(std::span<const std::uint8_t> data);
// The bytes of a simple command frame and of an address command frame, as
// they go on the wire.
std::vector<std::uint8_t> CmdFrame_457(std::uint8_t com);
std::vector<std::uint8_t> AddrCmdFrame_457(std::uint8_t com, std::uint32_t start, std::uint32_t end);
// The debug-trace text of a status code (ST1, or ST2 when second), or
// nullptr when it has none.
const char* StatusText_457(std::uint8_t code, bool second);

int RdId_457();
int Rd_457(int type);
int Pgm_457();
int Era_457();

void RegisterFramedFlashMcu();

}  // namespace fennick
