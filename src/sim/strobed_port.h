// The 8-bit port of a routine running inside a chip model: eight socket
// pins, bit 0 first, which the programmer drives with a byte for the chip or
// releases for the chip to drive.
#pragma once

#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {

// The byte the programmer drives, or -1 while any pin is released.
inline int PortIn(const SocketPins& s, std::span<const int> pins) {
    int v = 0;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const int l = s.DrivenLevel(pins[i]);
        if (l < 0) return -1;
        v |= l << i;
    }
    return v;
}

// No pin of the port is driven by the programmer.
inline bool PortReleased(const SocketPins& s, std::span<const int> pins) {
    for (int p : pins)
        if (s.DrivenLevel(p) >= 0) return false;
    return true;
}

// The chip drives the byte, or releases the port (value -1).
inline void PortDrive(SocketPins& s, std::span<const int> pins, int value) {
    for (std::size_t i = 0; i < pins.size(); ++i) s.Drive(pins[i], value < 0 ? -1 : (value >> i) & 1);
}

}  // namespace fennick::sim
