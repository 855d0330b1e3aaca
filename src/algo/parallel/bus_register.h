// The bus-register frame of the parallel records that work the programmer as
// a memory bus through the registers of the device's logic configuration:
// registers 0-2 the address, 3 the gang sockets' select, 4 the control code,
// 5 the read mode, 6 and 7 the data, 8-10 options of the record. A record
// writes its own set-up and power-down as step lists (jedec_latch.h) and
// walks the range with the frame's read and program loops, which set the
// address registers at their boundaries (and at a range's first address).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "algo/parallel/jedec_latch.h"
#include "engine/loops.h"

namespace fennick::latch {

// Registers 7 to 10 when a record uses them as options.
inline constexpr int kRegOption7 = 7, kRegOption8 = 8, kRegOption9 = 9, kRegOption10 = 10;

// The set-up's supply: pg.Vccp / 10 for a programming mode (1: program,
// erase, protection), the read supply otherwise; kept as OpState.VCCP.
int FrameVcc(int mode);
inline constexpr int kModeProgram = 1;

// The usual set-up steps: the pin drivers' level mode, supply channels 1 and 2,
// ground on, 100 ms, registers 0-2 = ChipStart, no socket, the idle code,
// register 5 = 0 (unless readMode is -1), the record's steps before VCC, VCC
// on, the wait, and the record's steps after it.
struct FrameUpSpec {
    bool pull = true;  // false: the pin drivers' level is not set
    int pullMode = 0;
    int ch1 = 0, ch2 = 0;
    int idle = 0;
    int readMode = 0;               // -1: register 5 not written
    std::vector<Step> afterGround;  // after the 100 ms, before the address
    std::vector<Step> beforeVcc;
    int vccWaitMs = 100;
    std::vector<Step> afterVcc;
};
std::vector<Step> FrameUp(const FrameUpSpec& s);

// The usual power-down: the idle code, no socket, VCC off, ground off and,
// when asked, the programmer's reset.
std::vector<Step> FrameDown(int idle, bool reset = false);

// The frame's read of ChipStart..ChipEnd: register 5 = readMode, socket
// SocketNo alone, register 4 = readCode (none when -1); per cell the value
// of register 6 (and 7 for 16-bit cells), register 2 at the first cell and
// at each 64 K boundary. atBlock runs before the cell at the first address
// and at each multiple of block (the page latches of the paged parts).
struct FrameReadSpec {
    int width = 8;
    int readMode = kReadIncrement;
    int readCode = -1;
    bool modeLast = false;           // socket, read code, then register 5
    std::optional<AddrRange> range;  // another range than ChipStart..ChipEnd
    bool bank2 = true;
    std::uint32_t block = 0;
    std::function<void(std::uint32_t address)> atBlock;
};
int FrameRead(const JedecLatch& bus, const FrameReadSpec& spec, int type);

// The frame's program of ChipStart..ChipEnd cell by cell: register 1 at each
// 256-cell boundary and register 2 at each 64 K boundary (each when asked,
// both also at the first cell), atBlock as in the read, then the record's
// routine with OpState.pgm_d = the buffer cell (16-bit cells byte-swapped
// when the option says so). Every cell reaches the routine: the record
// decides what a blank cell needs. -1 from the routine stops the walk.
struct FrameProgramSpec {
    int width = 8;
    std::optional<AddrRange> range;
    bool bank1 = true, bank2 = true;
    std::uint32_t block = 0;
    std::function<void(std::uint32_t address)> atBlock;
};
int FrameProgram(const JedecLatch& bus, const FrameProgramSpec& spec, const std::function<int(std::uint32_t)>& cell);

// The check after a pulse on the gang programmer: with one socket one read;
// with more each socket 0..GangIdx alone is read and the select then goes
// back to restGate. True when every socket read `expect`.
bool GangReadBack(const JedecLatch& bus, int restGate, const std::function<std::uint16_t()>& read,
                  std::uint16_t expect);

// A JEDEC byte program's data cycles into register 6 under the control
// value set: AAh, 55h (not in unlock-bypass mode), A0h and the byte. The
// logic's command-cycle mode puts the command bytes at their addresses.
void ByteProgramCycles(const JedecLatch& bus, std::uint8_t value, bool bypass);

// A status wait of up to `tries` reads: true as soon as `done` holds.
bool PollTries(int tries, const std::function<bool()>& done);

}  // namespace fennick::latch
