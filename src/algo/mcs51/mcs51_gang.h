// The frame of the 8051 routines of the eight-socket programmer. Its eight
// 40-pin sockets are wired in parallel: every socket pin comes from the same
// pin driver, except one line per socket from the socket-select register
// (active low), which the chips take as their P2.7, the read enable of the
// parallel programming mode. So all chips are addressed, given data and
// pulsed together, and each one is read alone by pulling its own line low.
// Register 12 switches the clock generator onto XTAL1.
//
// Sockets 0..GangIdx are in use. A chip that fails a byte drops out of the
// step while the others finish it; the step then fails for that socket only
// (its result in OpState.OpResult), so that the others can still be verified.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/loops.h"

namespace fennick {

// Socket-select masks: bit i is the line of socket i, 0 drives it low.
inline constexpr int kGangLinesHigh = 0xFF;  // P2.7 high on every chip: the programming configuration
inline constexpr int kGangLinesLow = 0x00;   // P2.7 low on every chip (erase, lock bit 3, some signature reads)
inline constexpr int kGangClockReg = 12;     // 1: the clock generator on XTAL1, 0: off
inline constexpr int kGangSockets = 8;

// Only socket i's line low: that chip alone drives the data lines.
constexpr int GangOnly(int socket) { return ~(1 << socket) & 0xFF; }

void GangSelect(int mask);  // the socket-select register
void GangClock(bool on);    // register 12

// The last socket in use (GangIdx, within 0..7) and the socket that a
// per-socket Read works on (OpState.SocketNo).
int GangLast();
int GangSocketNo();

// One read of the data lines (group `dataGroup`, bits 0..7) with the lines of
// `mask`: select, wait settleUs, read, every line high again, wait afterUs.
std::uint8_t GangReadData(int dataGroup, int mask, std::uint32_t settleUs = 0, std::uint32_t afterUs = 0);

// ---- Sockets of a step ----

// Every socket in use takes part again: at the start of each operation entry.
void GangBegin();
// Still in this step (in use and not dropped).
bool GangLive(int socket);
// The sockets dropped in this step (bit i: socket i).
unsigned GangDropped();

// The chip of each live socket in turn, read through readSocket(socket),
// until one differs from `want`: true when every live socket returned it.
bool GangAllRead(std::uint8_t want, const std::function<std::uint8_t(int socket)>& readSocket);

// One byte on every socket at once: up to `attempts` times attempt() (the
// pulse or write with its wait; a result other than 1 ends the byte with it)
// and then the read-back of every live socket. When the attempts are spent,
// the sockets whose chip still differs drop out (logged with the address and
// both values) and the byte counts as done on the others: 1 while any socket
// is left, -1 when none is.
int GangByte(std::uint8_t want, int attempts, const std::function<int()>& attempt,
             const std::function<std::uint8_t(int socket)>& readSocket);

// The result of the step: a good run with dropped sockets fails those
// sockets alone (OpState.SocketsFailed) and the step as a whole (-1); any
// other result stands for every socket.
int GangResult(int r);

// ---- Loops ----

// The address lines of a cell: `high` drives the bits above A7 (at the first
// cell and at every 256-byte block), `low` the bits 0..7 of every cell.
struct GangAddress {
    std::function<void(std::uint32_t addr)> high;
    std::function<void(std::uint32_t addr)> low;
};

// Read, verify, blank check of socket SocketNo over the range: per cell the
// address, readSocket(GangOnly(SocketNo)) with the socket's own read, the
// encryption decode when `decode` is set, and the data step of `type`.
int GangWalkRead(AddrRange range, const GangAddress& address, const std::function<std::uint8_t(int mask)>& readSocket,
                 bool decode, int type);

// Program over the range, every socket at once: per cell the address, then
// byte() with the buffer byte in OpState.pgm_d (a byte routine skips 0xFF
// itself where its chip wants that). The buffer follows BufStep.
int GangWalkProgram(AddrRange range, const GangAddress& address, const std::function<int()>& byte);

}  // namespace fennick
