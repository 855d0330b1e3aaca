// Parallel 8051 parts of the eight-socket records, as rows of the table-driven
// model (all 40-pin DIP, package pin n on socket pin n + 4):
// - 8751BH, 8752BH: EPROM parts whose mode takes P3.7, P3.6, P2.6 and
//   P2.7 only, with one security bit, which stops both further programming
//   and the verify;
// - P87C5xX2: EPROM parts whose lock bits read back as a status byte at
//   address 0 (bits 7, 6 and 3 clear for lock bits 1, 2 and 3);
// - AT89S51, AT89S52: flash parts with RDY/BSY on P3.0, A14 on P3.4 and the
//   signature at 000h, 100h and 200h, erased by a long PROG pulse;
// - SM8954A: a 16 KB flash part programmed at VCC with ALE/PROG held low
//   until P3.2 reports ready, and a watchdog power-on bit in the option
//   cell at FCh.
// Timings and supply windows of these rows are not checked against the parts'
// data sheets.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr int D(L l) { return Mcs51Dip40(l); }
constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }

constexpr Mcs51Pins Pins40(std::array<std::uint8_t, 20> address, std::array<std::uint8_t, 12> mode, int ready,
                           int busyLevel = 0) {
    Mcs51Pins p;
    p.address = address;
    p.data = {B(D(L::P0_0)), B(D(L::P0_1)), B(D(L::P0_2)), B(D(L::P0_3)),
              B(D(L::P0_4)), B(D(L::P0_5)), B(D(L::P0_6)), B(D(L::P0_7))};
    p.mode = mode;
    p.entry = {{{D(L::Rst), 1}, {D(L::Psen), 0}}};
    p.vcc = D(L::Vcc);
    p.gnd = {B(D(L::Vss)), 0};
    p.strobe = D(L::Ale);
    p.strobeActive = 0;
    p.vpp = D(L::Ea);
    p.ready = ready;
    p.readyBusy = busyLevel;
    return p;
}

constexpr std::array<std::uint8_t, 20> Address(int a14, int a15) {
    return {B(D(L::P1_0)), B(D(L::P1_1)), B(D(L::P1_2)), B(D(L::P1_3)), B(D(L::P1_4)), B(D(L::P1_5)),
            B(D(L::P1_6)), B(D(L::P1_7)), B(D(L::P2_0)), B(D(L::P2_1)), B(D(L::P2_2)), B(D(L::P2_3)),
            B(D(L::P2_4)), B(D(L::P2_5)), B(a14),        B(a15)};
}

// EPROM kind: code bit 0..4 = P3.7, P3.6, P3.3, P2.6, P2.7.
constexpr Mcs51Pins kEpromPins = Pins40(Address(D(L::P3_4), D(L::P3_5)),
                                        {B(D(L::P3_7)), B(D(L::P3_6)), B(D(L::P3_3)), B(D(L::P2_6)), B(D(L::P2_7))}, 0);

// 875xBH: code bit 0..3 = P3.7, P3.6, P2.6, P2.7 (P3.3 plays no part).
constexpr std::array<Mcs51Mode, 4> k8751Modes{{
    {0b1011, 0x0F, Mcs51Act::ProgramCode},
    {0b1100, 0x0F, Mcs51Act::ProgramLock, 0},  // the security bit
    {0b0011, 0x0F, Mcs51Act::ReadCode},
    {0b0000, 0x0F, Mcs51Act::ReadSignature},
}};
constexpr std::array<Mcs51Byte, 2> k8751Sig{{{0x30, 0x89}, {0x31, 0x51}}};
// A0..A13 only: P3.4 and P3.5 are not address lines of these parts.
constexpr Mcs51Pins k8751Pins = Pins40(Address(0, 0), {B(D(L::P3_7)), B(D(L::P3_6)), B(D(L::P2_6)), B(D(L::P2_7))}, 0);

constexpr Mcs51Part Part8751(std::uint32_t bytes) {
    return {.bytes = bytes,
            .signature = k8751Sig,
            .modes = k8751Modes,
            .pins = k8751Pins,
            .lockBits = 1,
            .lockStopsProgram = 0x01,
            .lockStopsRead = 0x01,
            .vppMinMv = 12500,
            .vppMaxMv = 13500};
}

constexpr std::array<Mcs51Mode, 9> kX2Modes{{
    {0b10111, 0x1F, Mcs51Act::ProgramCode},
    {0b10101, 0x1F, Mcs51Act::ProgramEnc},
    {0b11111, 0x1F, Mcs51Act::ProgramLock, 0},
    {0b11100, 0x1F, Mcs51Act::ProgramLock, 1},
    {0b01110, 0x1F, Mcs51Act::ProgramLock, 2},
    {0b10100, 0x1F, Mcs51Act::ProgramOption, 0},
    {0b00011, 0x1F, Mcs51Act::ReadCode},
    {0b00001, 0x1F, Mcs51Act::ReadLocks},
    {0b00000, 0x1F, Mcs51Act::ReadSignature},
}};
constexpr std::array<Mcs51Byte, 2> kX2Sig{{{0x30, 0x15}, {0x31, 0x9B}}};
constexpr std::array<Mcs51OptionCell, 1> kX2Option{{{0xFC, 0xFF, false}}};

constexpr Mcs51Part PartX2(std::uint32_t bytes) {
    return {.bytes = bytes,
            .signature = kX2Sig,
            .modes = kX2Modes,
            .pins = kEpromPins,
            .encSize = 64,
            .lockReadBit = {7, 6, 3, -1},
            .options = kX2Option,
            .vppMinMv = 12500,
            .vppMaxMv = 13500};
}

// AT89S5x: code bit 0..4 = P2.6, P3.3, P3.6, P3.7, P2.7.
constexpr std::uint32_t kS5xByteUs = 50, kS5xEraseUs = 150000;
constexpr std::array<Mcs51Mode, 7> kS5xModes{{
    {0x1E, 0x1F, Mcs51Act::ProgramCode, 0, true, 0, kS5xByteUs},
    {0x03, 0x1F, Mcs51Act::ChipErase, 0, true, kS5xEraseUs, 0},
    {0x1F, 0x1F, Mcs51Act::ProgramLock, 0, true, 0, kS5xByteUs},
    {0x13, 0x1F, Mcs51Act::ProgramLock, 1, true, 0, kS5xByteUs},
    {0x07, 0x1F, Mcs51Act::ProgramLock, 2, true, 0, kS5xByteUs},
    {0x0C, 0x1F, Mcs51Act::ReadCode},
    {0x00, 0x1F, Mcs51Act::ReadSignature},
}};
constexpr Mcs51Pins kS5xPins = Pins40(
    Address(D(L::P3_4), 0), {B(D(L::P2_6)), B(D(L::P3_3)), B(D(L::P3_6)), B(D(L::P3_7)), B(D(L::P2_7))}, D(L::P3_0));
constexpr std::array<Mcs51Byte, 3> kS51Sig{{{0x000, 0x1E}, {0x100, 0x51}, {0x200, 0x06}}};
constexpr std::array<Mcs51Byte, 3> kS52Sig{{{0x000, 0x1E}, {0x100, 0x52}, {0x200, 0x06}}};

// Erase and lock bits are written with VCC raised to 6.5 V.
constexpr Mcs51Part PartS5x(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    return {.bytes = bytes,
            .signature = sig,
            .modes = kS5xModes,
            .pins = kS5xPins,
            .vppMinMv = 11500,
            .vppMaxMv = 12500,
            .vccMaxMv = 6700,
            .vccProgMaxMv = 6700};
}

// SM8954A: code bit 0..3 = P3.7, P3.6, P2.6, P2.7; every write holds the
// strobe low until the ready line rises, and needs no programming voltage.
constexpr std::array<Mcs51Mode, 9> kSmModes{{
    {0b1011, 0x0F, Mcs51Act::ProgramCode},
    {0b0011, 0x0F, Mcs51Act::ReadCode},
    {0b0000, 0x0F, Mcs51Act::ReadSignature},
    {0b1000, 0x0F, Mcs51Act::ProgramOption, -1},
    {0b1111, 0x0F, Mcs51Act::ProgramLock, 0},
    {0b1100, 0x0F, Mcs51Act::ProgramLock, 1},
    {0b0110, 0x0F, Mcs51Act::ProgramLock, 2},
    {0b0100, 0x0F, Mcs51Act::ChipErase},
    {0b0101, 0x0F, Mcs51Act::None},
}};
constexpr Mcs51Pins kSmPins =
    Pins40(Address(0, 0), {B(D(L::P3_7)), B(D(L::P3_6)), B(D(L::P2_6)), B(D(L::P2_7))}, D(L::P3_2));
constexpr std::array<Mcs51Byte, 2> kSmSig{{{0x30, 0x40}, {0x31, 0x54}}};
constexpr std::array<Mcs51OptionCell, 1> kSmWatchdog{{{0xFC, 0xFF, true}}};

const Mcs51PartRegistrar kReg8751bh("8751BH", Part8751(0x1000));
const Mcs51PartRegistrar kReg8752bh("8752BH", Part8751(0x2000));
const Mcs51PartRegistrar kRegX2_51("P87C51X2", PartX2(0x1000));
const Mcs51PartRegistrar kRegX2_52("P87C52X2", PartX2(0x2000));
const Mcs51PartRegistrar kRegX2_54("P87C54X2", PartX2(0x4000));
const Mcs51PartRegistrar kRegX2_58("P87C58X2", PartX2(0x8000));
const Mcs51PartRegistrar kRegS51("AT89S51", PartS5x(0x1000, kS51Sig));
const Mcs51PartRegistrar kRegS52("AT89S52", PartS5x(0x2000, kS52Sig));
const Mcs51PartRegistrar kRegSm8954a("SM8954A", {.bytes = 0x4000,
                                                 .signature = kSmSig,
                                                 .modes = kSmModes,
                                                 .pins = kSmPins,
                                                 .options = kSmWatchdog,
                                                 .pulsesNeedVpp = false});

}  // namespace
}  // namespace fennick::sim
