// Chips that talk over one asynchronous serial line: the programmer's
// transmitter, routed to a socket pin, sends a whole byte; the chip hears it
// when that pin is its own line and answers with the bytes it sends back (an
// echo, data, a break as a 00h byte), which the receiver takes in order.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {

class MonitorLineChip {
public:
    virtual ~MonitorLineChip() = default;
    virtual std::vector<std::uint8_t> LineByte(SocketPins& socket, int pin, std::uint8_t byte) = 0;
};

}  // namespace fennick::sim
