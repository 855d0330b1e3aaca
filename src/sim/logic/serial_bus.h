// The chips of the connected sockets as one serial bus: a frame goes to every
// one of them, and where several drive the data lines a low level wins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "sim/board.h"
#include "sim/logic_config.h"
#include "sim/serial_chip.h"

namespace fennick::sim {

// The programmer's reset clears registers 0 to 15 in one run, (0, 0) up to
// (15, 0). A serial configuration gives most of them no meaning: it takes
// them inside that run, and anywhere else they stay unknown commands; a run
// that stops short was no reset either.
class ResetClearRun {
public:
    // Every command of the configuration, in order; true while it carries on
    // the run (or starts one).
    bool Take(Board& b, int command, int value) {
        if (value == 0 && command == next_) {
            next_ = command == kLast ? 0 : command + 1;
            return true;
        }
        Break(b);
        if (value == 0 && command == 0) {
            next_ = 1;
            return true;
        }
        return false;
    }
    void Break(Board& b) {
        if (next_ != 0) b.Error("registers 0 to " + std::to_string(next_ - 1) + " written outside a reset");
        next_ = 0;
    }

private:
    static constexpr int kLast = 15;
    int next_ = 0;
};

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
    // Bytes read at once from the one chip on the bus (see
    // SerialChip::ClockOut); 0 when it cannot, or when several chips share
    // the lines and their outputs must meet byte by byte.
    std::size_t ClockOut(Board& b, int lines, std::size_t n, std::vector<std::uint8_t>& into) {
        SerialChip* only = nullptr;
        int chips = 0;
        ForEach(b, [&](SerialChip& c) {
            only = &c;
            ++chips;
        });
        if (chips != 1) return 0;
        return only->ClockOut(b, lines, n, into);
    }
    // Bytes written at once to the one chip on the bus (see
    // SerialChip::ClockIn); 0 when it cannot take them so.
    std::size_t ClockIn(Board& b, int lines, std::span<const std::uint8_t> out, std::size_t stride) {
        SerialChip* only = nullptr;
        int chips = 0;
        ForEach(b, [&](SerialChip& c) {
            only = &c;
            ++chips;
        });
        if (chips != 1) return 0;
        return only->ClockIn(b, lines, out, stride);
    }
    // The one chip's SteadyUntil (0 when several or none are on the bus).
    std::uint64_t SteadyUntil(Board& b) {
        SerialChip* chip = Only(b);
        return chip ? chip->SteadyUntil(b) : 0;
    }
    void Repeated(Board& b, std::uint64_t n) {
        if (SerialChip* chip = Only(b)) chip->Repeated(n);
    }
    void Deselect(Board& b) {
        ForEach(b, [&](SerialChip& c) { c.Deselect(b); });
    }
    void Rewire(Board& b, const SerialWiring& w) {
        ForEach(b, [&](SerialChip& c) { c.Rewire(b, w); });
    }

private:
    SerialChip* Only(Board& b) {
        SerialChip* only = nullptr;
        int chips = 0;
        ForEach(b, [&](SerialChip& c) {
            only = &c;
            ++chips;
        });
        return chips == 1 ? only : nullptr;
    }

    template <typename F>
    void ForEach(Board& b, F&& f) {
        if (b.SocketFaults().emptySocket) return;
        for (int n = 0; n < b.SocketCount(); ++n) {
            if (!((b.SelectedSockets() >> n) & 1u)) continue;
            SerialChip* chip = SerialOf(n, b.Sock(n).chip.get());
            if (chip) f(*chip);
        }
    }

    // The socket's chip as a serial chip, looked up again only when a chip
    // of another kind or at another place is seated.
    SerialChip* SerialOf(int n, ChipModel* model) {
        if (!model) return nullptr;
        if (n >= kCached) return dynamic_cast<SerialChip*>(model);
        Cached& c = cache_[static_cast<std::size_t>(n)];
        const std::type_info* type = &typeid(*model);
        if (c.model != model || c.type != type) {
            c.model = model;
            c.type = type;
            c.serial = dynamic_cast<SerialChip*>(model);
        }
        return c.serial;
    }

    struct Cached {
        ChipModel* model = nullptr;
        const std::type_info* type = nullptr;
        SerialChip* serial = nullptr;
    };
    static constexpr int kCached = 8;
    std::array<Cached, kCached> cache_{};
};

}  // namespace fennick::sim
