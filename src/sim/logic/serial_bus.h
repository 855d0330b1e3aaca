// The chips of the connected sockets as one serial bus: a frame goes to every
// one of them, and where several drive the data lines a low level wins.
#pragma once

#include <cstdint>

#include "sim/board.h"
#include "sim/logic_config.h"
#include "sim/serial_chip.h"

namespace fennick::sim {

class SerialBus {
public:
    void Select(Board& b, const SerialWiring& w) {
        ForEach(b, [&](SerialChip& c) { c.Select(b, w); });
    }
    std::uint8_t Clock(Board& b, std::uint8_t out, int lines) {
        std::uint8_t in = 0xFF;
        ForEach(b, [&](SerialChip& c) { in &= c.Clock(b, out, lines); });
        return in;
    }
    void Deselect(Board& b) {
        ForEach(b, [&](SerialChip& c) { c.Deselect(b); });
    }

private:
    template <typename F>
    static void ForEach(Board& b, F&& f) {
        if (b.SocketFaults().emptySocket) return;
        for (int n = 0; n < b.SocketCount(); ++n) {
            if (!((b.SelectedSockets() >> n) & 1u)) continue;
            auto* chip = dynamic_cast<SerialChip*>(b.Sock(n).chip.get());
            if (chip) f(*chip);
        }
    }
};

}  // namespace fennick::sim
