// Parallel 8051 rows of two further EPROM wirings, both stand-ins for parts
// that our sources do not name (sizes, signatures and the table size are
// ours, not a data sheet's):
// - the 40-pin DIP EPROM part programmed one pulse a try, 32 KB on A0..A14
//   (P3.4), the 87C51 mode codes, lock bit 2 stopping the verify;
// - the 8 KB part with its low address byte on port P3 and A8..A12 on
//   P2.0..P2.4, the mode on M1 (P1.2), M2 (P1.3), P2.6 and P2.7, in the
//   40-pin DIP or on adapter 82 in two wirings; a 64-byte encryption table
//   and two lock bits.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }
constexpr std::uint8_t D(L l) { return B(Mcs51Dip40(l)); }

// Mode code bit 0..4 = P3.7, P3.6, P3.3, P2.6, P2.7; this kind does not
// look at P3.3 (the program verify reads with it still high).
constexpr std::uint32_t kNoP33 = 0b11011;
constexpr std::array<Mcs51Mode, 4> kOnePulseModes{{
    {0b10011, kNoP33, Mcs51Act::ProgramCode},
    {0b11011, kNoP33, Mcs51Act::ProgramLock, 0},
    {0b11000, kNoP33, Mcs51Act::ProgramLock, 1},
    {0b00011, kNoP33, Mcs51Act::ReadCode},
}};
constexpr std::array<Mcs51Byte, 0> kNoSignature{};

constexpr Mcs51Pins kOnePulsePins = [] {
    Mcs51Pins p;
    p.address = {D(L::P1_0), D(L::P1_1), D(L::P1_2), D(L::P1_3), D(L::P1_4), D(L::P1_5), D(L::P1_6), D(L::P1_7),
                 D(L::P2_0), D(L::P2_1), D(L::P2_2), D(L::P2_3), D(L::P2_4), D(L::P2_5), D(L::P3_4)};
    p.data = {D(L::P0_0), D(L::P0_1), D(L::P0_2), D(L::P0_3), D(L::P0_4), D(L::P0_5), D(L::P0_6), D(L::P0_7)};
    p.mode = {D(L::P3_7), D(L::P3_6), D(L::P3_3), D(L::P2_6), D(L::P2_7)};
    p.entry = {{{Mcs51Dip40(L::Rst), 1}, {Mcs51Dip40(L::Psen), 0}}};
    p.vcc = Mcs51Dip40(L::Vcc);
    p.gnd = {D(L::Vss), 0};
    p.strobe = Mcs51Dip40(L::Ale);
    p.vpp = Mcs51Dip40(L::Ea);
    return p;
}();

// Mode code bit 0..3 = M1, M2, P2.6, P2.7 (P2.7 low: a read).
constexpr std::array<Mcs51Mode, 6> kPortThreeModes{{
    {0b1011, 0x0F, Mcs51Act::ProgramCode},
    {0b1010, 0x0F, Mcs51Act::ProgramEnc},
    {0b1111, 0x0F, Mcs51Act::ProgramLock, 0},
    {0b1100, 0x0F, Mcs51Act::ProgramLock, 1},
    {0b0011, 0x0F, Mcs51Act::ReadCode},
    {0b0000, 0x0F, Mcs51Act::ReadSignature},
}};
constexpr std::array<Mcs51Byte, 3> kPortThreeSig{{{0x30, 0xA5}, {0x31, 0x52}, {0x32, 0xFF}}};

// The socket pins of one wiring: M1, M2, RST, A0, A1..A7, XTAL1, A8..A12,
// P2.6, P2.7, PSEN, ALE/PROG, EA/VPP, D7..D0, VCC, GND.
struct Wiring {
    int m1, m2, rst, a0;
    std::array<int, 7> a1to7;
    int xtal1;
    std::array<int, 5> a8to12;
    int p26, p27, psen, ale, ea;
    std::array<int, 8> d7to0;
    int vcc, gnd;
};
constexpr Mcs51Pins PinsOf(const Wiring& w) {
    Mcs51Pins p;
    p.address[0] = B(w.a0);
    for (std::size_t i = 0; i < 7; ++i) p.address[1 + i] = B(w.a1to7[i]);
    for (std::size_t i = 0; i < 5; ++i) p.address[8 + i] = B(w.a8to12[i]);
    for (std::size_t i = 0; i < 8; ++i) p.data[7 - i] = B(w.d7to0[i]);
    p.mode = {B(w.m1), B(w.m2), B(w.p26), B(w.p27)};
    p.entry = {{{w.rst, 1}, {w.psen, 0}}};
    p.vcc = w.vcc;
    p.gnd = {B(w.gnd), 0};
    p.strobe = w.ale;
    p.vpp = w.ea;
    return p;
}
// The 40-pin DIP; on adapter 82 the 44-pin part's supply comes on socket
// pins 46 and 24.
constexpr Wiring kDip{7,
                      8,
                      13,
                      14,
                      {15, 16, 17, 18, 19, 20, 21},
                      23,
                      {25, 26, 27, 28, 29},
                      31,
                      32,
                      33,
                      34,
                      35,
                      {36, 37, 38, 39, 40, 41, 42, 43},
                      44,
                      24};
constexpr Wiring kAdapter82{7,
                            8,
                            15,
                            16,
                            {17, 18, 19, 20, 21, 22, 23},
                            25,
                            {27, 28, 29, 30, 31},
                            33,
                            34,
                            35,
                            36,
                            37,
                            {38, 39, 40, 41, 42, 43, 44, 45},
                            46,
                            24};
constexpr Wiring kAdapter82Shifted{6,
                                   7,
                                   12,
                                   13,
                                   {15, 16, 17, 18, 19, 20, 21},
                                   23,
                                   {26, 27, 28, 29, 30},
                                   32,
                                   33,
                                   34,
                                   35,
                                   37,
                                   {38, 39, 40, 41, 42, 43, 44, 45},
                                   46,
                                   24};
constexpr int kAdapter = 82;
constexpr std::array<Mcs51AdapterPins, 1> kOnAdapter82{{{kAdapter, PinsOf(kAdapter82), 44, 22, 44}}};
constexpr std::array<Mcs51AdapterPins, 1> kOnAdapter82Shifted{{{kAdapter, PinsOf(kAdapter82Shifted), 44, 22, 44}}};

const Mcs51Part kOnePulse{
    .bytes = 0x8000,
    .signature = kNoSignature,
    .modes = kOnePulseModes,
    .pins = kOnePulsePins,
    .vppMinMv = 12500,
    .vppMaxMv = 13500,
};
Mcs51Part PortThree(std::span<const Mcs51AdapterPins> adapters, bool adaptersOnly) {
    return Mcs51Part{
        .bytes = 0x2000,
        .signature = kPortThreeSig,
        .modes = kPortThreeModes,
        .pins = PinsOf(kDip),
        .adapters = adapters,
        .adaptersOnly = adaptersOnly,
        .encSize = 64,
        .lockBits = 2,
        .vppMinMv = 12500,
        .vppMaxMv = 13500,
    };
}

const Mcs51PartRegistrar kRegOnePulse("EPROM8051-32K", kOnePulse);
const Mcs51PartRegistrar kRegPortThree("EPROM8051-8K-P3", PortThree(kOnAdapter82, false));
const Mcs51PartRegistrar kRegPortThreeShifted("EPROM8051-8K-P3B", PortThree(kOnAdapter82Shifted, true));

}  // namespace
}  // namespace fennick::sim
