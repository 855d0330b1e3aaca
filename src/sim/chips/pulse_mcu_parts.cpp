// Test parts of the EPROM-like parallel programming mode of algorithms 183
// and 432, as kinds of the parallel memory. No family is named for these
// records, so the parts are invented: their windows are the model's.
//
// The 183 part sits as a 28-pin EPROM (27C256 positions, VPP on package
// pin 1) with a mode line on socket pin 44: high, a low pulse on CE/PGM
// (socket 30) with VPP up programs the addressed byte, and OE (socket 32) low
// reads it, CE high or low; low, the pulse sets the security bit, after which
// the data lines stay released and no byte takes programming. Programming
// acts only with VCC between 5.25 and 5.75 V, where the SubAlgo 0 rows put
// it (0.5 V under their 6.0 V).
//
// The 432 part sits on an 80-pin adapter: 17 address lines, CE (socket 30)
// low for the whole operation, the pulse on socket 39 and VPP on socket 9.
//
// Both on the supply window, limits and pulse condition of PmPulsePart.
#include <deque>
#include <string>
#include <vector>

#include "sim/chips/parallel_memory.h"

namespace fennick::sim {
namespace {

const std::vector<int> kAddress = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10};
const std::vector<int> kData = {21, 22, 23, 25, 26, 27, 28, 29};

ParallelMemoryKind Kind(const std::string& name, std::size_t bytes, int lines, int vcc, int strobe, int vpp,
                        ProbePins probe) {
    ParallelMemoryKind k = PmPulsePart(name, bytes, vcc, 24, vpp);
    k.probe = std::move(probe);
    k.address.assign(kAddress.begin(), kAddress.begin() + lines);
    k.data = kData;
    k.outputEnables = {{32, 0}};
    k.strobe = {strobe, 0};
    k.writeHoldsOutputsOff = true;
    return k;
}

ParallelMemoryKind Kind183() {
    ParallelMemoryKind k = Kind("PULSE-MCU-183", 0x8000, 15, 38, 30, 11, {28, {14}, {28}});
    k.writeHoldsOutputsOff = false;  // CE/PGM stays low around the reads
    k.modeLines = {44};
    k.modes = {{1, 1, PmRead::Code, PmPulse::Code}, {0, 1, PmRead::Code, PmPulse::Lock}};
    k.lock = {.stopsReads = true, .stopsProgram = true};
    k.programVccMinMv = 5250;
    k.programVccMaxMv = 5750;
    return k;
}

ParallelMemoryKind Kind432() {
    ParallelMemoryKind k = Kind("PULSE-MCU-432", 0x20000, 17, 40, 39, 9, {80, {40}, {56}});
    k.modeLevels = {{30, 0}};
    return k;
}

struct Registrations {
    std::deque<ParallelMemoryKind> kinds;
    Registrations() {
        RegisterParallelMemory(kinds.emplace_back(Kind183()));
        RegisterParallelMemory(kinds.emplace_back(Kind432()));
    }
};
const Registrations kRegistrations;

}  // namespace
}  // namespace fennick::sim
