// One-time-programmable 8051 parts on the table-driven parallel model:
// - the command-port kind (TS87C51Rx2): an eight-bit command code on P0, data
//   on P2, the address's low byte on P3 and its high byte on P1; signature
//   bytes 30h, 31h, 60h and two configuration bytes in the signature row,
//   lock bits programmed at addresses 1 to 3 and read back set, a 128-byte
//   encryption table;
// - the lock-check kind (P87C5x, P87C5xX2): the classic mode code of the
//   87C51, the lock bits read at address 0 (bits 7, 6, 3; 0 = programmed)
//   and, on the X2 parts, a clock-mode cell programmed to 0 for the 6-clock
//   mode;
// - the 87C51XA kind in PLCC44 (P51XAG37): a 15-bit address on P2 and P3,
//   the mode code on P1.0-P1.4, RST low and PSEN low in the mode, the
//   security byte at address 0 (bits 7, 6, 3), a device-type byte at 60h; a
//   device type of 4 programs at 10.7 V.
// Sizes are the parts' own; signatures, cell addresses, programming windows
// and the mode codes of the configuration and clock cells could not be
// checked against data sheets.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }

template <int (*P)(L)>
constexpr Mcs51Pins Pins(std::array<std::uint8_t, 20> address, std::array<std::uint8_t, 8> data,
                         std::array<std::uint8_t, 12> mode, int rst) {
    Mcs51Pins p;
    p.address = address;
    p.data = data;
    p.mode = mode;
    p.entry = {{{P(L::Rst), rst}, {P(L::Psen), 0}}};
    p.vcc = P(L::Vcc);
    p.gnd = {B(P(L::Vss)), 0};
    p.strobe = P(L::Ale);
    p.strobeActive = 0;
    p.vpp = P(L::Ea);
    return p;
}
template <int (*P)(L)>
constexpr std::array<std::uint8_t, 8> Port(L first) {
    std::array<std::uint8_t, 8> a{};
    for (int i = 0; i < 8; ++i) a[static_cast<std::size_t>(i)] = B(P(static_cast<L>(static_cast<int>(first) + i)));
    return a;
}
template <int (*P)(L)>
constexpr std::array<std::uint8_t, 8> Port0() {
    return {B(P(L::P0_0)), B(P(L::P0_1)), B(P(L::P0_2)), B(P(L::P0_3)),
            B(P(L::P0_4)), B(P(L::P0_5)), B(P(L::P0_6)), B(P(L::P0_7))};
}
template <std::size_t N, std::size_t M>
constexpr std::array<std::uint8_t, 20> Join(const std::array<std::uint8_t, N>& a,
                                            const std::array<std::uint8_t, M>& b) {
    std::array<std::uint8_t, 20> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = a[i];
    for (std::size_t i = 0; i < M; ++i) out[N + i] = b[i];
    return out;
}
template <std::size_t N>
constexpr std::array<std::uint8_t, 12> Twelve(const std::array<std::uint8_t, N>& a) {
    std::array<std::uint8_t, 12> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = a[i];
    return out;
}

// ---- Command-port kind ----
constexpr std::array<Mcs51Mode, 7> kCommandModes{{
    {0x28, 0xFF, Mcs51Act::ReadCode},
    {0x29, 0xFF, Mcs51Act::ReadSignature},
    {0x2B, 0xFF, Mcs51Act::ReadLocks},
    {0x68, 0xFF, Mcs51Act::ProgramCode},
    {0x69, 0xFF, Mcs51Act::ProgramOption, -1},
    {0x6B, 0xFF, Mcs51Act::ProgramLock, -1},
    {0x6C, 0xFF, Mcs51Act::ProgramEnc},
}};
constexpr std::array<Mcs51Byte, 3> kTs87Sig{{{0x30, 0x58}, {0x31, 0xEC}, {0x60, 0xFF}}};
constexpr std::array<Mcs51OptionCell, 2> kCfgHigh{{{0xFFF8, 0xFF, false}, {0xFFF9, 0xFF, false}}};
constexpr std::array<Mcs51OptionCell, 2> kCfgLow{{{0x80, 0xFF, false}, {0x81, 0xFF, false}}};
template <int (*P)(L)>
constexpr Mcs51Pins CommandPins() {
    return Pins<P>(Join(Port<P>(L::P3_0), Port<P>(L::P1_0)), Port<P>(L::P2_0), Twelve(Port0<P>()), 1);
}
Mcs51Part CommandPart(std::uint32_t bytes, std::span<const Mcs51OptionCell> cfg, const Mcs51Pins& pins,
                      ProbePins probe) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = kTs87Sig,
        .modes = kCommandModes,
        .pins = pins,
        .encSize = 128,
        .lockReadBit = {0, 1, 2, -1},
        .options = cfg,
        .vppMinMv = 12500,
        .vppMaxMv = 13500,
        .probe = probe,
        .locksReadAsSet = true,
    };
}

// ---- Lock-check kind: the 87C51 codes, locks read in 0b00001, clock cell ----
constexpr std::array<Mcs51Mode, 12> kLockCheckModes{{
    {0b10111, 0x1F, Mcs51Act::ProgramCode},
    {0b10101, 0x1F, Mcs51Act::ProgramEnc},
    {0b11111, 0x1F, Mcs51Act::ProgramLock, 0},
    {0b11100, 0x1F, Mcs51Act::ProgramLock, 1},
    {0b01110, 0x1F, Mcs51Act::ProgramLock, 2},
    {0b01010, 0x1F, Mcs51Act::ProgramOption, 0},  // the clock-mode cell, X2 parts of the first kind
    {0b01001, 0x1F, Mcs51Act::ProgramOption, 0},
    {0b00001, 0x1F, Mcs51Act::ProgramOption, 0},  // the X2 parts of the second kind
    {0b00011, 0x1F, Mcs51Act::ReadCode},
    {0b00001, 0x1F, Mcs51Act::ReadLocks},
    {0b00110, 0x1F, Mcs51Act::ReadOption, 0},
    {0b00000, 0x1F, Mcs51Act::ReadSignature},
}};
constexpr std::array<Mcs51Byte, 3> kP87Sig{{{0x30, 0x15}, {0x31, 0xC2}, {0x32, 0xFF}}};
constexpr std::array<Mcs51OptionCell, 1> kClockCell{{{0xF0, 0xFF, false}}};
template <int (*P)(L)>
constexpr Mcs51Pins LockCheckPins() {
    return Pins<P>({B(P(L::P1_0)), B(P(L::P1_1)), B(P(L::P1_2)), B(P(L::P1_3)), B(P(L::P1_4)), B(P(L::P1_5)),
                    B(P(L::P1_6)), B(P(L::P1_7)), B(P(L::P2_0)), B(P(L::P2_1)), B(P(L::P2_2)), B(P(L::P2_3)),
                    B(P(L::P2_4)), B(P(L::P2_5)), B(P(L::P3_4)), B(P(L::P3_5))},
                   Port0<P>(), {B(P(L::P3_7)), B(P(L::P3_6)), B(P(L::P3_3)), B(P(L::P2_6)), B(P(L::P2_7))}, 1);
}
Mcs51Part LockCheckPart(std::uint32_t bytes, const Mcs51Pins& pins, ProbePins probe) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = kP87Sig,
        .modes = kLockCheckModes,
        .pins = pins,
        .encSize = 64,
        .lockReadBit = {7, 6, 3, -1},
        .options = kClockCell,
        .vppMinMv = 12500,
        .vppMaxMv = 13500,
        .probe = probe,
    };
}

// ---- 87C51XA kind, PLCC44 on fixed pins ----
constexpr int X(L l) { return Mcs51Plcc44(l); }
constexpr std::array<Mcs51Mode, 7> kXaModes{{
    {30, 0x1F, Mcs51Act::ProgramCode},
    {31, 0x1F, Mcs51Act::ProgramLock, 0},
    {19, 0x1F, Mcs51Act::ProgramLock, 1},
    {21, 0x1F, Mcs51Act::ProgramLock, 2},
    {12, 0x1F, Mcs51Act::ReadCode},
    {8, 0x1F, Mcs51Act::ReadLocks},
    {0, 0x1F, Mcs51Act::ReadSignature},
}};
constexpr std::array<Mcs51Byte, 3> kXaSig{{{0x30, 0x15}, {0x31, 0xEA}, {0x60, 0x04}}};
constexpr Mcs51Pins kXaPins = Pins<X>(
    Join(Port<X>(L::P2_0), std::array<std::uint8_t, 7>{B(X(L::P3_0)), B(X(L::P3_1)), B(X(L::P3_2)), B(X(L::P3_3)),
                                                       B(X(L::P3_4)), B(X(L::P3_5)), B(X(L::P3_6))}),
    Port0<X>(), {B(X(L::P1_0)), B(X(L::P1_1)), B(X(L::P1_2)), B(X(L::P1_3)), B(X(L::P1_4))}, 0);
const ProbePins kDip40Probe{40, {20}, {40}};
const ProbePins kPlcc44Probe{44, {22}, {44}};

const Mcs51Part kTs87c51rb2 = CommandPart(0x4000, kCfgHigh, CommandPins<Mcs51Dip40>(), kDip40Probe);
const Mcs51Part kTs87c51rc2 = CommandPart(0x8000, kCfgHigh, CommandPins<Mcs51Dip40>(), kDip40Probe);
const Mcs51Part kTs87c51rd2 = CommandPart(0x10000, kCfgLow, CommandPins<Mcs51Dip40>(), kDip40Probe);
const Mcs51Part kTs87c51rb2Plcc = CommandPart(0x4000, kCfgHigh, CommandPins<Mcs51Plcc44>(), kPlcc44Probe);
const Mcs51Part kP87c52 = LockCheckPart(0x2000, LockCheckPins<Mcs51Dip40>(), kDip40Probe);
const Mcs51Part kP87c54 = LockCheckPart(0x4000, LockCheckPins<Mcs51Dip40>(), kDip40Probe);
const Mcs51Part kP87c58 = LockCheckPart(0x8000, LockCheckPins<Mcs51Dip40>(), kDip40Probe);
const Mcs51Part kP87c58Plcc = LockCheckPart(0x8000, LockCheckPins<Mcs51Plcc44>(), kPlcc44Probe);
const Mcs51Part kP87c51rd2 = LockCheckPart(0x10000, LockCheckPins<Mcs51Dip40>(), kDip40Probe);
const Mcs51Part kP87c54x2 = LockCheckPart(0x4000, LockCheckPins<Mcs51Dip40>(), kDip40Probe);
const Mcs51Part kP51xag37{
    .bytes = 0x8000,
    .signature = kXaSig,
    .modes = kXaModes,
    .pins = kXaPins,
    .lockReadBit = {7, 6, 3, -1},
    .vppMinMv = 10200,
    .vppMaxMv = 11200,
    .probe = kPlcc44Probe,
};

const Mcs51PartRegistrar kRegTs87c51rb2("TS87C51RB2", kTs87c51rb2);
const Mcs51PartRegistrar kRegTs87c51rb2Plcc("TS87C51RB2(PLCC44)", kTs87c51rb2Plcc);
const Mcs51PartRegistrar kRegTs87c51rc2("TS87C51RC2", kTs87c51rc2);
const Mcs51PartRegistrar kRegTs87c51rd2("TS87C51RD2", kTs87c51rd2);
const Mcs51PartRegistrar kRegP87c52("P87C52", kP87c52);
const Mcs51PartRegistrar kRegP87c54("P87C54", kP87c54);
const Mcs51PartRegistrar kRegP87c58("P87C58", kP87c58);
const Mcs51PartRegistrar kRegP87c58Plcc("P87C58(PLCC44)", kP87c58Plcc);
const Mcs51PartRegistrar kRegP87c51rd2("P87C51RD2", kP87c51rd2);
const Mcs51PartRegistrar kRegP87c54x2("P87C54X2", kP87c54x2);
const Mcs51PartRegistrar kRegP51xag37("P51XAG37", kP51xag37);

}  // namespace
}  // namespace fennick::sim
