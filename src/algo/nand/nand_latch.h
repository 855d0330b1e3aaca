// The register protocol of the parallel-port programmers' NAND logic: the
// cycles a NAND chip takes (command, address, data in and out) and the ready
// line, each as the register writes and reads that make it. The NAND
// families of models 0, 1 and 3 build their operations on these steps.
//
//   register 2  latch: 1 command, 2 address, 0 data phase, 8 the logic's
//               power-up state; a read gives R/B# of the selected sockets
//               in bit 0 (1 ready)
//   register 4  strobe: 17 idle, 19 read phase (each register-6 read is a
//               data cycle), 3 one read strobe (register 6 then holds it)
//   register 5  transfer mode: 0 raw (mark scan), 1 read with spare, 2 write
//               with spare, 4 idle, 5 read, 6 write
//   register 6  the command, address or data byte; a read gives a data byte
//   register 7  1 for the early parts of 256-byte and smaller pages; on a
//               16-bit part the upper data byte (written before register 6,
//               read before it)
#pragma once

#include <cstdint>
#include <span>

namespace fennick::nand_latch {

constexpr int kRegLatch = 2, kRegStrobe = 4, kRegMode = 5, kRegData = 6, kRegSmallParts = 7;
constexpr int kRegDataHigh = 7;  // 16-bit parts
constexpr int kLatchData = 0, kLatchCommand = 1, kLatchAddress = 2, kLatchPowerUp = 8;
constexpr int kStrobeByte = 3, kStrobeIdle = 17, kStrobeRead = 19;
constexpr int kModeRaw = 0, kModeReadSpare = 1, kModeWriteSpare = 2, kModeIdle = 4, kModeRead = 5, kModeWrite = 6;
constexpr int kReadyBit = 0x01;

constexpr std::uint8_t kNandRead = 0x00, kNandReadSecond = 0x01, kNandReadSpare = 0x50, kNandReadId = 0x90;
constexpr std::uint8_t kNandProgram = 0x80, kNandProgramConfirm = 0x10, kNandErase = 0x60, kNandEraseConfirm = 0xD0;
constexpr std::uint8_t kNandStatus = 0x70, kNandReset = 0xFF;
constexpr std::uint8_t kStatusFail = 0x01;

constexpr int kAddressPolls = 1000;    // reads of register 2 after an address
constexpr int kCompletionRounds = 500;  // Delay(10) and a read of register 2 each

void Reg(int reg, int value);

// Register 2 <- 1, the command, register 2 <- 0.
void Command(std::uint8_t command);
// Register 2 <- 2, the cycles in order, register 2 <- 0.
void AddressCycles(std::span<const std::uint8_t> cycles);
// Reads register 2 until bit 0 is set, at most `polls` times.
bool WaitReady(int polls);
// Three cycles a, a >> 8, a >> 16, then the ready wait.
bool Address(std::uint32_t a);
// A read's address, framed by register 4 <- 17 before and 19 after.
bool ReadAddress(std::uint32_t a);
// One data byte by a single read strobe: register 4 <- 3, register 6,
// register 4 <- 17. The byte is also left in OpState.read_d.
std::uint8_t DataByte();
// One data byte in the read phase (register 4 = 19).
std::uint8_t ReadPhaseByte();
// One byte to the chip in the data phase.
void WriteByte(std::uint8_t value);
// A 16-bit part's word in the read phase: register 7 (the data cycle, high
// byte), then register 6 (low byte).
std::uint16_t ReadPhaseWord();
// A 16-bit part's word in the data phase: register 7 the high byte, register
// 6 the low byte (the data cycle).
void WriteWord(std::uint16_t value);
// After a program or erase: up to 500 rounds of Delay(10) and a ready read,
// then the status: 1, or -1 on a time-out or status bit 0.
int Completion();

}  // namespace fennick::nand_latch

namespace fennick::nand_latch {

// HwFunc.SelSocket masks: bit n clear selects socket n.
inline constexpr int kSocketsNone = 255;
constexpr int SocketOnly(int n) { return ~(1 << n) & 0xFF; }

// The power-up of the NAND logic: pull and levels, ground, 100 ms, register
// 7 for the early small-page parts, the logic's power-up state with no
// socket selected, the read phase and the transfer mode, VCC, 10 ms. Register 4
// is left at 19; the caller sets the mode it needs.
void PowerUp(int vcc, bool smallParts, int mode = kModeIdle);
// The identifier of socket 0's chip: 90h, one address cycle 00h, the ready
// wait, two bytes into IdRd and IdRd2, then FFh. 1, or -1 when never ready.
int ReadIdBytes();
// Register 5 <- 4, no socket, VCC and ground off.
void PowerDown(int vcc);

}  // namespace fennick::nand_latch
