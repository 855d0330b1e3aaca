// Bipolar fuse-link PROMs, 4 or 8 bits wide, in 16- to 28-pin packages. A
// fresh part reads 0 in every bit and a blown fuse reads 1, for good; the
// parts of the opposite kind read 1 when fresh and 0 where a fuse is blown. The outputs follow the address while every enable sits at its
// active level and VCC is up (a registered part shows what the rising edge of
// its clock latched). A fuse is blown only in its maker's programming mode,
// with the output of the bit at the programming voltage:
//   T  VCC raised above the operating range, outputs disabled, and the
//      output's voltage rising past the fuse-blow level;
//   N  VCC and the output raised with the enable low;
//   A  the output at the programming voltage, then the enable lifted to a
//      high voltage;
//   F  VCC raised and the enable at a high voltage, then the output pulsed;
//   D  outputs disabled at the normal VCC and the output lifted to the
//      fuse-blow level;
//   G  VCC raised, the chip enabled and the output switched to ground;
//   H  VCC raised to 10 V or more, outputs disabled, and the output lifted
//      to 10 V or more (the HM-7648/7649, which read 1 when fresh).
// Voltages above a kind's limits on VCC, an output or the enable pin are
// recorded as damage. The programming windows and limits below follow the
// makers' programming sequences as our data describes them; they are not
// checked against the data sheets (unconfirmed).
#include <array>
#include <string>
#include <vector>

#include "sim/chips/parallel_memory.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500;
constexpr int kOutputProgramMv = 7000;  // an output at or above this is in programming, not read

using Blow = PmBlow;

struct Limits {
    int vccProgramMin;  // VCC needed to blow (0: any operating level)
    int outputBlowMin;  // output voltage that blows the fuse
    int enableHvMin;    // enable voltage that blows it (0: not used)
    int vccMax, outputMax, enableMax;
    int vccMin = kVccMinMv;  // the lowest VCC at which the outputs still answer
};

constexpr Limits LimitsOf(Blow b) {
    switch (b) {
        // The enable of the TI parts takes 10 V while a fuse is blown.
        case Blow::Ti: return {5500, 15000, 0, 6500, 17000, 11000};
        case Blow::National: return {8000, 10000, 0, 11000, 20000, 7000};
        case Blow::Amd: return {0, 18000, 14000, 7000, 21000, 21000};
        case Blow::Fujitsu: return {6500, 18000, 18000, 7500, 21000, 21000};
        // These parts are verified below their operating range, at 4.4 V.
        case Blow::Disabled: return {0, 18000, 0, 7000, 22000, 7000, 4000};
        // The outputs stay off above the programming VCC, so that the one
        // switched to ground is not driven against it.
        case Blow::Grounded: return {10000, 0, 0, 11500, 7000, 7000};
        // VCC stays within 13 V while a fuse is blown; the output within 12 V.
        case Blow::Harris: return {10000, 10000, 0, 13000, 12000, 7000};
        case Blow::None: break;
    }
    return {0, 0, 0, 7000, 7000, 7000};
}

struct Enable {
    std::uint8_t pin;  // package pin
    std::uint8_t active;  // level that enables the outputs
};

// A package layout: package pins of A0 upward, O1 (bit 0) upward, the
// enables (the first is the one the programming mode uses), an output clock
// of registered parts, supply and ground.
struct Layout {
    int pins;
    std::vector<int> addr, data;
    std::vector<Enable> enables;
    int clock;  // 0: not registered
    int vcc, gnd;
};

#define OCT24 9, 10, 11, 13, 14, 15, 16, 17
const Layout k32x8{16, {10, 11, 12, 13, 14}, {1, 2, 3, 4, 5, 6, 7, 9}, {{15, 0}}, 0, 16, 8};
const Layout k256x4{16, {5, 6, 7, 4, 3, 2, 1, 15}, {12, 11, 10, 9}, {{13, 0}, {14, 0}}, 0, 16, 8};
const Layout k512x4{16, {5, 6, 7, 4, 3, 2, 1, 15, 14}, {12, 11, 10, 9}, {{13, 0}}, 0, 16, 8};
const Layout k256x8{20, {1, 2, 3, 4, 5, 17, 18, 19}, {6, 7, 8, 9, 11, 12, 13, 14}, {{15, 0}, {16, 0}}, 0, 20, 10};
const Layout k1Kx4{18, {5, 6, 7, 4, 3, 2, 1, 17, 16, 15}, {14, 13, 12, 11}, {{10, 0}, {8, 0}}, 0, 18, 9};
const Layout k512x8{20, {1, 2, 3, 4, 5, 16, 17, 18, 19}, {6, 7, 8, 9, 11, 12, 13, 14}, {{15, 0}}, 0, 20, 10};
const Layout k2Kx4{18, {5, 6, 7, 4, 3, 2, 1, 17, 16, 15, 8}, {14, 13, 12, 11}, {{10, 0}}, 0, 18, 9};
const Layout k1Kx8{24, {8, 7, 6, 5, 4, 3, 2, 1, 23, 22}, {OCT24}, {{20, 0}, {18, 1}, {19, 1}, {21, 0}}, 0, 24, 12};
const Layout k4Kx4{20, {5, 6, 7, 4, 3, 2, 1, 19, 18, 17, 8, 12}, {16, 15, 14, 13}, {{11, 0}, {9, 0}}, 0, 20, 10};
const Layout k2Kx8{24, {8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21}, {OCT24}, {{20, 0}, {18, 1}, {19, 1}}, 0, 24, 12};
const Layout k4Kx8{24, {8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21, 19}, {OCT24}, {{20, 0}, {18, 1}}, 0, 24, 12};
const Layout k8Kx8{24, {8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21, 19, 18}, {OCT24}, {{20, 0}}, 0, 24, 12};
const Layout k16Kx8{28,
                    {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 27, 26, 25, 24},
                    {11, 12, 13, 15, 16, 17, 18, 19},
                    {{23, 0}, {22, 0}, {21, 1}, {20, 0}},
                    0,
                    28,
                    14};
const Layout k4Kx4b{20, {9, 8, 7, 6, 5, 4, 3, 2, 1, 19, 18, 17}, {14, 13, 12, 11}, {{15, 0}, {16, 0}}, 0, 20, 10};
const Layout kReg512x8{24, {8, 7, 6, 5, 4, 3, 2, 1, 23}, {OCT24}, {{21, 0}, {19, 0}, {20, 1}, {22, 1}}, 18, 24, 12};
const Layout kReg1Kx8{24, {8, 7, 6, 5, 4, 3, 2, 1, 23, 22}, {OCT24}, {{21, 0}, {19, 0}, {20, 1}}, 18, 24, 12};
const Layout kReg2Kx8{24, {8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21}, {OCT24}, {{19, 0}, {20, 1}}, 18, 24, 12};
const Layout k512x8a{24, {8, 7, 6, 5, 4, 3, 2, 1, 23}, {OCT24}, {{20, 0}, {18, 1}, {19, 1}, {21, 0}}, 0, 24, 12};
const Layout k512x8b{24, {8, 7, 6, 5, 4, 3, 2, 1, 23}, {OCT24}, {{21, 0}, {20, 0}, {18, 1}, {19, 1}}, 0, 24, 12};
#undef OCT24

struct FuseRow {
    const char* prefix;
    const Layout* layout;
    Blow blow;
    bool blankHigh = false;  // a fresh part reads 1, a blown fuse 0
};

const FuseRow kRows[] = {
    {"82S123", &k32x8, Blow::National},     {"TBP18S030", &k32x8, Blow::Ti},
    {"AM27S19", &k32x8, Blow::Amd},         {"DM74S288", &k32x8, Blow::National},
    {"82S129", &k256x4, Blow::National},    {"TBP24S10", &k256x4, Blow::Ti},
    {"AM27S21", &k256x4, Blow::Amd},        {"93427", &k256x4, Blow::Disabled, true},
    {"MB7052", &k256x4, Blow::Fujitsu},     {"K556RT4", &k256x4, Blow::National},
    {"82S131", &k512x4, Blow::National},    {"AM27S13", &k512x4, Blow::Amd},
    {"TBP28L22", &k256x8, Blow::Ti},        {"82S135", &k256x8, Blow::National},
    {"DM74S471", &k256x8, Blow::National},  {"82S137", &k1Kx4, Blow::National},
    {"AM27S29", &k512x8, Blow::Amd},
    {"TBP28S42", &k512x8, Blow::Ti},        {"82S147", &k512x8, Blow::National},
    {"82S185", &k2Kx4, Blow::National},     {"82S181", &k1Kx8, Blow::National},
    {"AM27S181", &k1Kx8, Blow::Amd},        {"82S195", &k4Kx4, Blow::National},
    {"82S191", &k2Kx8, Blow::National},     {"TBP28S166", &k2Kx8, Blow::Ti},
    {"AM27S191", &k2Kx8, Blow::Amd},        {"MB7138", &k2Kx8, Blow::Fujitsu},
    {"K556RT7", &k2Kx8, Blow::National},    {"82S321", &k4Kx8, Blow::National},
    {"AM27S43", &k4Kx8, Blow::Amd},         {"AM27S49", &k8Kx8, Blow::Amd},
    {"AM27S51", &k16Kx8, Blow::Amd},        {"AM27S41", &k4Kx4b, Blow::Amd},
    {"AM27S25", &kReg512x8, Blow::Amd},     {"AM27S35", &kReg1Kx8, Blow::Amd},
    {"AM27S45", &kReg2Kx8, Blow::Amd},      {"82S141", &k512x8a, Blow::National},
    {"TBP28S46", &k512x8b, Blow::Ti},       {"93436", &k512x4, Blow::Disabled, true},
    {"MH74S", &k256x4, Blow::Grounded},
    {"HM-7648", &k512x8, Blow::Harris, true}, {"HM-7649", &k512x8, Blow::Harris, true},
    // A stand-in: the TBP28L22's pinout and blowing sequence on a part that
    // reads 1 when fresh, as the USB TBP28L22 record programs it.
    {"PROM256X8-BLANK1", &k256x8, Blow::Ti, true},
};


std::vector<int> Sock(const std::vector<int>& pins, int count) {
    std::vector<int> out;
    for (int p : pins) out.push_back(PmSocket(p, count));
    return out;
}

ParallelMemoryKind KindOf(const FuseRow& row) {
    const Layout& l = *row.layout;
    const Limits lim = LimitsOf(row.blow);
    const std::string name = row.prefix;
    ParallelMemoryKind k;
    k.name = name;
    k.probe = {l.pins, {l.gnd}, {l.vcc}};
    k.address = Sock(l.addr, l.pins);
    k.data = Sock(l.data, l.pins);
    k.vcc = PmSocket(l.vcc, l.pins);
    k.ground = {PmSocket(l.gnd, l.pins)};
    k.vccMinMv = lim.vccMin;
    k.outputsMaxMv = lim.vccMax;
    k.offPins = k.data;
    k.offMv = kOutputProgramMv;
    k.floatHigh = true;
    for (const Enable& e : l.enables) k.outputEnables.push_back({PmSocket(e.pin, l.pins), e.active});
    k.limits = {{{k.vcc}, lim.vccMax, name + ": VCC above its limit"},
                {k.data, lim.outputMax, name + ": an output above its limit"},
                {{k.outputEnables.front().pin}, lim.enableMax, name + ": the enable pin above its limit"}};
    k.cells = std::size_t{1} << l.addr.size();
    k.blank = row.blankHigh ? (1u << l.data.size()) - 1 : 0;
    k.cellKind = PmCells::Fuse;
    k.fuse = {row.blow, lim.vccProgramMin, lim.outputBlowMin, lim.enableHvMin, PmSocket(l.clock, l.pins)};
    return k;
}

struct Registrars {
    std::vector<ParallelMemoryKind> kinds;
    Registrars() {
        kinds.reserve(std::size(kRows));
        for (const FuseRow& row : kRows) RegisterParallelMemory(kinds.emplace_back(KindOf(row)));
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
