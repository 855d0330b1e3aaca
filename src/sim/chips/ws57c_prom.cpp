// CMOS one-time PROMs of the WS57C kind in the 24-pin bipolar PROM pinouts
// (2K, 4K and 8K x 8). A fresh part reads all ones; a programming pulse only
// clears bits. The outputs follow the address while VCC is up and every chip
// select sits at its active level. With VCC up and the programming voltage
// on the chip-select pin 20, the byte on the outputs is taken into the
// addressed cell when the pulse ends, if the pulse lasted long enough; a
// shorter one changes nothing. The select pin at the programming voltage
// also keeps the outputs off. More than 7 V on VCC or 14 V on pin 20 damages
// the part. Pinouts follow our pin maps; the programming window and limits
// are not checked against the data sheets (unconfirmed).
#include <string>
#include <vector>

#include "sim/chips/parallel_memory.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kVppProgramMv = 12000, kVppMaxMv = 14000;
constexpr std::uint64_t kMinPulseUs = 100;
constexpr int kPins = 24, kVccPin = 24, kGndPin = 12, kVppPin = 20;

struct Ws57cLayout {
    std::vector<int> addr;         // package pins of A0 upward
    std::vector<PmLevel> selects;  // package pins and the levels that enable the outputs
};

// A0..A7 on 8..1, then 23, 22, 21 (and 19, 18); data on 9..11 and 13..17.
const Ws57cLayout k2Kx8{{8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21}, {{20, 0}, {19, 1}, {18, 1}}};
const Ws57cLayout k4Kx8{{8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21, 19}, {{20, 0}, {18, 1}}};
const Ws57cLayout k8Kx8{{8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21, 19, 18}, {{20, 0}}};
const std::vector<int> kData = {9, 10, 11, 13, 14, 15, 16, 17};

struct Ws57cRow {
    const char* prefix;
    const Ws57cLayout* layout;
};

const Ws57cRow kRows[] = {
    {"WS57C43", &k4Kx8},
    {"WS57C49", &k8Kx8},
    {"WS57C191", &k2Kx8},
    {"WS57C291", &k2Kx8},
};

std::vector<int> Sock(const std::vector<int>& pins) {
    std::vector<int> out;
    for (int p : pins) out.push_back(PmSocket(p, kPins));
    return out;
}

ParallelMemoryKind KindOf(const Ws57cRow& row) {
    const std::string name = row.prefix;
    ParallelMemoryKind k;
    k.name = name;
    k.probe = {kPins, {kGndPin}, {kVccPin}};
    k.address = Sock(row.layout->addr);
    k.data = Sock(kData);
    k.vcc = PmSocket(kVccPin, kPins);
    k.ground = {PmSocket(kGndPin, kPins)};
    k.vccMinMv = kVccMinMv;
    k.outputsMaxMv = kVccMaxMv;
    k.offPins = {PmSocket(kVppPin, kPins)};
    k.offMv = kVppProgramMv;
    k.floatHigh = true;
    k.resetWhenUnpowered = true;
    k.limits = {{{k.vcc}, kVccMaxMv, name + ": VCC above 7 V"},
                {{PmSocket(kVppPin, kPins)}, kVppMaxMv, name + ": pin 20 above 14 V"}};
    k.cells = std::size_t{1} << row.layout->addr.size();
    k.blank = 0xFF;
    k.cellKind = PmCells::Eprom;
    for (PmLevel sel : row.layout->selects) {
        sel.pin = PmSocket(sel.pin, kPins);
        k.outputEnables.push_back(sel);
    }
    // What the outputs carry while the pulse lasts is what is taken.
    k.write = PmWrite::Trailing;
    k.strobe = {PmSocket(kVppPin, kPins), 1};
    k.strobeMinMv = kVppProgramMv;
    k.minPulseUs = kMinPulseUs;
    return k;
}

struct Registrars {
    std::vector<ParallelMemoryKind> kinds;
    Registrars() {
        kinds.reserve(std::size(kRows));
        for (const Ws57cRow& row : kRows) RegisterParallelMemory(kinds.emplace_back(KindOf(row)));
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
