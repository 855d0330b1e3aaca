// Chips reached through a single-wire debug interface. The programmer's bit
// generator, routed to a socket pin by that pin's clock output, sends one bit
// a slot; the chip answers in the same slot where the protocol lets it drive
// the line. The single-wire logic configurations hand each slot to the chip
// in the socket with the pins the generator reaches, so a chip whose debug
// pin is not among them sees nothing.
#pragma once

#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {

class DebugWireChip {
public:
    virtual ~DebugWireChip() = default;
    // One bit slot started by the programmer (hostBit 1: the short start of
    // a 1 or of a receive slot, 0: a long low); the level of the line at the
    // sampling point: the host's bit unless the chip pulls the line low.
    virtual int WireSlot(SocketPins& socket, std::span<const int> routedPins, int hostBit) = 0;
    // A whole byte received from the chip (the byte-framed links): the
    // byte, or -1 when the chip has nothing to send.
    virtual int WireRecvByte(SocketPins& socket, std::span<const int> routedPins) {
        (void)socket;
        (void)routedPins;
        return -1;
    }
};

}  // namespace fennick::sim
