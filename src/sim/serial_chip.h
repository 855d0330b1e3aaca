// Chips on a serial bus, clocked a byte at a time. The serial logic
// configurations move whole bytes rather than single clock edges: they tell
// the chip which socket pins carry chip select, the clock and the data lines,
// and the chip answers only when those are its own pins and it is powered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {

// Socket pins of the bus signals; 0 where the programmer routes none.
struct SerialWiring {
    int cs = 0;
    int sck = 0;
    // IO0 (SI) .. IO3; in single-line transfers IO1 is the chip's output (SO).
    std::array<int, 4> io{};
};

class SerialChip {
public:
    virtual ~SerialChip() = default;
    // Chip select falls.
    virtual void Select(SocketPins& socket, const SerialWiring& wiring) = 0;
    // One byte clocked on `lines` data lines (1, 2 or 4): out is what the
    // programmer drives (ignored where the chip drives), the result what the
    // chip drives (0xFF where nothing does).
    virtual std::uint8_t Clock(SocketPins& socket, std::uint8_t out, int lines) = 0;
    // Chip select rises: a program or erase command starts here.
    virtual void Deselect(SocketPins& socket) = 0;
    // The programmer routes the lines of an open frame anew (a data phase on
    // more lines than its command). A chip that follows it keeps its frame;
    // by default the frame ends and a new one starts on the new wiring.
    virtual void Rewire(SocketPins& socket, const SerialWiring& wiring) {
        Deselect(socket);
        Select(socket, wiring);
    }
    // Up to n bytes of the frame clocked out at once on `lines` data lines,
    // the programmer's lines released, each appended to `into` as Clock would
    // give it. A chip does this only where the bytes do not depend on the
    // time passing between them (an array read); it returns how many it
    // clocked, and the caller clocks any others one at a time.
    virtual std::size_t ClockOut(SocketPins& socket, int lines, std::size_t n, std::vector<std::uint8_t>& into) {
        (void)socket;
        (void)lines;
        (void)n;
        (void)into;
        return 0;
    }
    // In a frame that reads a status while the chip is busy: the virtual time
    // before which every further byte clocked out is the last one again and
    // changes nothing in the chip but its byte count (0: no such promise).
    virtual std::uint64_t SteadyUntil(SocketPins& socket) {
        (void)socket;
        return 0;
    }
    // n bytes clocked out under that promise, counted without being clocked.
    virtual void Repeated(std::uint64_t n) { (void)n; }
    // Bytes clocked into the chip at once: every `stride`-th byte of `out`,
    // as Clock would take each (the chip's output ignored). Only where the
    // chip takes them without regard to time (data of a program command);
    // returns how many it took, the caller clocks any others one at a time.
    virtual std::size_t ClockIn(SocketPins& socket, int lines, std::span<const std::uint8_t> out, std::size_t stride) {
        (void)socket;
        (void)lines;
        (void)out;
        (void)stride;
        return 0;
    }
};

}  // namespace fennick::sim
