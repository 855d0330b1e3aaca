// Reading the two-wire programming link back from the simulated programmer's
// trace: the host's SDATA level at every rising edge of SCLK, and what a
// vector is expected to put there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "algo/mcu/issp_vectors.h"
#include "sim/trace.h"

namespace fennick::test {

// '0', '1' or 'Z' (released) for each rising edge of SCLK.
inline std::string EdgeStream(const sim::Trace& trace, int sclk, int sdata) {
    std::string out;
    int data = 2, clock = 0;
    for (const auto& e : trace.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == sdata) data = e.b;
        if (e.a == sclk) {
            if (e.b == 1 && clock != 1) out += data == 2 ? 'Z' : static_cast<char>('0' + data);
            clock = e.b;
        }
    }
    return out;
}

// The edges of one vector: the turnaround of algorithm 515 takes two rising
// edges and its byte end one with SDATA high; on 580 the byte end is two
// released edges.
inline std::string OnWire(std::string_view v, IsspTiming timing, std::uint32_t address = 0, int addressBits = 0,
                          std::uint32_t data = 0, int dataBits = 0) {
    std::string out;
    int a = addressBits - 1, d = dataBits - 1;
    for (char c : v) {
        switch (c) {
            case '0':
            case '1':
                out += c;
                break;
            case 'a':
                out += static_cast<char>('0' + ((address >> a--) & 1));
                break;
            case 'd':
                out += static_cast<char>('0' + ((data >> d--) & 1));
                break;
            case 'Z':
                out += timing == IsspTiming::Cy7c6Edge ? "ZZ" : "Z";
                break;
            case 'E':
                out += timing == IsspTiming::Cy7c6Edge ? "1" : "ZZ";
                break;
            default:  // samples: the host leaves the line to the chip
                out += 'Z';
                --d;
                break;
        }
    }
    return out;
}

// True when the pieces appear in the stream in this order.
inline bool InOrder(const std::string& stream, std::initializer_list<std::string> pieces, std::size_t from = 0) {
    for (const auto& p : pieces) {
        const std::size_t at = stream.find(p, from);
        if (at == std::string::npos) return false;
        from = at + p.size();
    }
    return true;
}

}  // namespace fennick::test
