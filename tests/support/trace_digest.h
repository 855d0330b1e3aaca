// A short fingerprint of what an operation did to the simulated programmer:
// every pin, switch, supply, register and delay event with its virtual
// time, folded into one number. A test records an operation's digest once
// and then holds the routine to it, so that reworking the code behind a
// record cannot change its steps, their order or their timing unnoticed.
#pragma once

#include <cstdint>

#include "sim/trace.h"

namespace fennick::test {

inline std::uint64_t TraceDigest(const sim::Trace& trace) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    const auto mix = [&h](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    // Times from the first event on: the clock runs on between operations.
    const std::uint64_t start = trace.Events().empty() ? 0 : trace.Events().front().timeUs;
    for (const sim::TraceEvent& e : trace.Events()) {
        switch (e.kind) {
            case sim::TraceKind::Pin:
            case sim::TraceKind::Switch:
            case sim::TraceKind::Supply:
            case sim::TraceKind::Register:
            case sim::TraceKind::Delay:
                mix(static_cast<std::uint64_t>(e.kind));
                mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(e.a)));
                mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(e.b)));
                mix(e.timeUs - start);
                break;
            default:
                break;
        }
    }
    return h;
}

}  // namespace fennick::test
