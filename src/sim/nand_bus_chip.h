// Parallel NAND chips as the NAND logic configurations reach them: the logic
// turns its register writes into command, address and data cycles on the
// lines it has wired (CE#, RE#, WE#, ALE, CLE, IO0..IO7), and hands the chip
// each cycle rather than every pin edge. A chip answers only when it is
// powered and its lines are the ones wired.
#pragma once

#include <array>
#include <cstdint>

#include "sim/chip_model.h"

namespace fennick::sim {

// Socket pins of the lines a logic drives.
struct NandWiring {
    int ce = 0, re = 0, we = 0, ale = 0, cle = 0;
    std::array<int, 8> io{};
    // Socket pins the logic holds high (bit n = pin n); WP# among them lets
    // the chip program and erase.
    std::uint64_t heldHigh = 0;
    // IO8..IO15 of a 16-bit part; all 0 where the logic leads the low byte
    // only (a 16-bit chip is then out of reach).
    std::array<int, 8> ioHigh{};
};

class NandBusChip {
public:
    virtual ~NandBusChip() = default;
    // True when the chip is powered and sits on these lines.
    virtual bool Reached(SocketPins& s, const NandWiring& w) = 0;
    virtual void CommandCycle(SocketPins& s, std::uint8_t command) = 0;
    virtual void AddressCycle(SocketPins& s, std::uint8_t cycle) = 0;
    virtual void DataIn(SocketPins& s, std::uint16_t unit) = 0;
    virtual std::uint16_t DataOut(SocketPins& s) = 0;
    // The logic's block reader: the page register holds the next row (as a
    // read command to that row would leave it).
    virtual void NextRow(SocketPins& s) = 0;
    // When the running read, program or erase ends (R/B# high again).
    virtual std::uint64_t BusyUntilUs() const = 0;
    // Bytes of one page with its spare area.
    virtual int PageSpareBytes() const = 0;
};

}  // namespace fennick::sim
