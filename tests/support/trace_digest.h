// A short fingerprint of what an operation did to the simulated programmer:
// every pin, switch, supply, register and delay event with its virtual
// time, folded into one number. A test records an operation's digest once
// and then holds the routine to it, so that reworking the code behind a
// record cannot change its steps, their order or their timing unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "buffer/device_buffer.h"
#include "engine/operations.h"
#include "sim/trace.h"

namespace fennick::test {

// One more value into a digest made of several parts (FNV-1a over its bytes).
inline void DigestMix(std::uint64_t& h, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
}

// The digest of a byte array (a chip's cells, a buffer range).
inline std::uint64_t DigestFold(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// The buffer's bytes from BufStart to BufEnd.
inline std::vector<std::uint8_t> BufferRangeBytes() {
    std::vector<std::uint8_t> out;
    for (std::uint32_t a = BufStart; a <= BufEnd; ++a) out.push_back(GetBufByte(a));
    return out;
}

inline std::uint64_t TraceDigest(const sim::Trace& trace) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    const auto mix = [&h](std::uint64_t v) { DigestMix(h, v); };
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

// Folds an operation's result, its trace, the number of errors it logged
// (with `errors`) and the chip's array after it into a digest.
inline void MixOperation(std::uint64_t& h, int result, const sim::Trace& trace, const std::vector<std::uint8_t>& chip,
                         bool errors = true) {
    DigestMix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(result)));
    DigestMix(h, TraceDigest(trace));
    if (errors) DigestMix(h, trace.Errors().size());
    DigestMix(h, DigestFold(chip));
}

// The digests of a record's four operations, each from a cleared trace.
struct OperationDigests {
    std::uint64_t read = 0, program = 0, erase = 0, security = 0;
    bool operator==(const OperationDigests&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const OperationDigests& d) {
    return os << "{" << d.read << "u, " << d.program << "u, " << d.erase << "u, " << d.security << "u}";
}

// Erase, program, read (a verify where the record takes a type) and
// security, in that order, each run by `run` with its command: each is to
// succeed and leave the board's supplies off.
template <class Board, class Run>
OperationDigests DigestOperations(sim::Trace& trace, const Board& board, Run run) {
    const auto one = [&](int command) {
        trace.Clear();
        EXPECT_EQ(run(command), 1) << "command " << command;
        EXPECT_FALSE(board.AnySupplyOn()) << "command " << command;
        return TraceDigest(trace);
    };
    OperationDigests d;
    d.erase = one(kCmdErase);
    d.program = one(kCmdProgram);
    d.read = one(kCmdRead);
    d.security = one(kCmdSecurity);
    return d;
}

}  // namespace fennick::test
