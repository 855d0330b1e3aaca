// Parallel 8051 parts of the single-socket EPROM and flash records with a
// lock status or an inverted read, as rows of the table-driven model (40-pin
// DIP, package pin n on socket pin n + 4):
// - a 40-pin EPROM 8051 whose code reads give the stored byte XOR its key
//   byte, so that a blank part reads FFh on the lines and the program sees
//   00h through its complemented read; mode code on P3.7, P3.6, P3.3, P2.7,
//   P2.6 (bit 0 to bit 4), P2.7 also the read strobe; a 64-byte table blank
//   at 00h;
// - an MX10-type flash 8051 with CE on P3.3 and OE on P2.7 (both low), mode
//   code on P3.0, P3.1, P3.7, lock bits reported in bits 1 to 3 of the lock
//   status, an erase pulse that needs VCC raised to 6.2 V.
// - a 24-pin EPROM 8051 (package pin n on socket pin n + 12) whose address
//   is multiplexed on one port: A0..A7 on the port lines, the high byte
//   latched from them on the rising edge of pin 20; five of the port lines
//   give the mode code, which the part takes as its programming pin (pin 18)
//   rises and keeps while it stays up, so that the port is free for the
//   address. Lock bits for two security levels, reported low in bits 7 and
//   6 of the lock status; level 1 stops further programming, level 2 the
//   reads as well.
// None of the parts could be named from a data sheet: the rows, their timings,
// signatures and supply windows are stand-ins.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr std::uint8_t B(L l) { return static_cast<std::uint8_t>(Mcs51Dip40(l)); }

constexpr std::array<std::uint8_t, 20> kAddr16{B(L::P1_0), B(L::P1_1), B(L::P1_2), B(L::P1_3), B(L::P1_4), B(L::P1_5),
                                               B(L::P1_6), B(L::P1_7), B(L::P2_0), B(L::P2_1), B(L::P2_2), B(L::P2_3),
                                               B(L::P2_4), B(L::P2_5), B(L::P3_4), B(L::P3_5)};
constexpr std::array<std::uint8_t, 8> kData{B(L::P0_0), B(L::P0_1), B(L::P0_2), B(L::P0_3),
                                            B(L::P0_4), B(L::P0_5), B(L::P0_6), B(L::P0_7)};

constexpr Mcs51Pins Pins(std::array<std::uint8_t, 12> mode) {
    Mcs51Pins p;
    p.address = kAddr16;
    p.data = kData;
    p.mode = mode;
    p.entry = {{{Mcs51Dip40(L::Rst), 1}, {Mcs51Dip40(L::Psen), 0}}};
    p.vcc = Mcs51Dip40(L::Vcc);
    p.gnd = {B(L::Vss), 0};
    p.strobe = Mcs51Dip40(L::Ale);
    p.strobeActive = 0;
    p.vpp = Mcs51Dip40(L::Ea);
    return p;
}

// Inverted-read EPROM: program 15, table 13, lock bits 31 and 28; code
// reads with P3.3 and P2.7 low (3), signature reads with P2.7 low (0).
constexpr std::array<Mcs51Mode, 6> kInvModes{{
    {0b01111, 0x1F, Mcs51Act::ProgramCode},
    {0b01101, 0x1F, Mcs51Act::ProgramEnc},
    {0b11111, 0x1F, Mcs51Act::ProgramLock, 0},
    {0b11100, 0x1F, Mcs51Act::ProgramLock, 1},
    {0b00011, 0x1F, Mcs51Act::ReadCode},
    {0b00000, 0x1F, Mcs51Act::ReadSignature},
}};
constexpr std::array<Mcs51Byte, 2> kInvSig{{{0x30, 0xA5}, {0x60, 0x5A}}};

// MX10 kind: 0 signature, 5 lock status, 4 read (lock bit 3 on a pulse),
// 3 program (erase verify read), 2 program verify read (erase on a pulse),
// 7 and 6 lock bits 1 and 2.
constexpr std::uint32_t kMxEraseMinUs = 100000;
constexpr std::array<Mcs51Mode, 10> kMxModes{{
    {3, 0x07, Mcs51Act::ProgramCode},
    {2, 0x07, Mcs51Act::ChipErase, 0, true, kMxEraseMinUs},
    {7, 0x07, Mcs51Act::ProgramLock, 0},
    {6, 0x07, Mcs51Act::ProgramLock, 1},
    {4, 0x07, Mcs51Act::ProgramLock, 2},
    {0, 0x07, Mcs51Act::ReadSignature},
    {5, 0x07, Mcs51Act::ReadLocks},
    {4, 0x07, Mcs51Act::ReadCode},
    {3, 0x07, Mcs51Act::ReadCode},
    {2, 0x07, Mcs51Act::ReadCode},
}};
constexpr Mcs51Pins kMxPins = [] {
    Mcs51Pins p = Pins({B(L::P3_0), B(L::P3_1), B(L::P3_7)});
    p.entry = {{{Mcs51Dip40(L::Rst), 1}, {Mcs51Dip40(L::Psen), 0}, {Mcs51Dip40(L::P3_3), 0}, {Mcs51Dip40(L::P2_6), 1}}};
    p.outputEnable = Mcs51Dip40(L::P2_7);
    p.outputActive = 0;
    return p;
}();
constexpr std::array<Mcs51Byte, 2> kMxSig{{{0x00, 0xC2}, {0x01, 0x51}}};

// The multiplexed 24-pin part: mode lines bit 0 to bit 4 on socket pins 16,
// 15, 14, 34, 33. Program 30, lock bits 31 (level 1) and 7 (level 2); code
// reads 24, signature reads 0, the lock status 16 (read with the
// programming pin low, the lines then giving the mode as they are).
constexpr std::array<Mcs51Mode, 6> kMuxModes{{
    {30, 0x1F, Mcs51Act::ProgramCode, 0, true, 50},
    {31, 0x1F, Mcs51Act::ProgramLock, 0, true, 50},
    {7, 0x1F, Mcs51Act::ProgramLock, 1, true, 50},
    {24, 0x1F, Mcs51Act::ReadCode},
    {0, 0x1F, Mcs51Act::ReadSignature},
    {16, 0x1F, Mcs51Act::ReadLocks},
}};
constexpr std::array<std::uint8_t, 8> kMuxPort{17, 16, 15, 14, 13, 35, 34, 33};
constexpr Mcs51Pins kMuxPins = [] {
    Mcs51Pins p;
    p.address = {17, 16, 15, 14, 13, 35, 34, 33};
    p.data = {25, 26, 27, 28, 29, 30, 31, 32};
    p.mode = {16, 15, 14, 34, 33};
    p.entry = {{{21, 1}}};
    p.vcc = 36;
    p.gnd = {24, 0};
    p.strobe = 19;
    p.strobeActive = 0;
    p.vpp = 18;
    p.latch[0] = {20, 1, Mcs51LatchTo::Address, kMuxPort, 8};
    p.modeLatchPin = 18;
    p.modeLatchMinMv = 4500;
    return p;
}();

const Mcs51PartRegistrar kRegMux24("EPROM8051-24P", Mcs51Part{
                                                        .bytes = 0x0800,
                                                        .signature = {},
                                                        .modes = kMuxModes,
                                                        .pins = kMuxPins,
                                                        .lockBits = 2,
                                                        .lockStopsProgram = 0x03,
                                                        .lockStopsRead = 0x02,
                                                        .lockReadBit = {7, 6, -1, -1},
                                                        .vppMinMv = 12000,
                                                        .vppMaxMv = 13500,
                                                        .probe = {24, {12}, {24}},
                                                    });
const Mcs51PartRegistrar kRegInv("EPROM8051-INV-8K",
                                 Mcs51Part{
                                     .bytes = 0x2000,
                                     .signature = kInvSig,
                                     .modes = kInvModes,
                                     .pins = Pins({B(L::P3_7), B(L::P3_6), B(L::P3_3), B(L::P2_7), B(L::P2_6)}),
                                     .encSize = 64,
                                     .encXor = true,
                                     .vppMinMv = 12500,
                                     .vppMaxMv = 13500,
                                 });
const Mcs51PartRegistrar kRegMx10("MX10-FLASH8051-16K", Mcs51Part{
                                                            .bytes = 0x4000,
                                                            .signature = kMxSig,
                                                            .modes = kMxModes,
                                                            .pins = kMxPins,
                                                            .lockReadBit = {1, 2, 3, -1},
                                                            .erasePulsesToBlank = 2,
                                                            .vppMinMv = 11500,
                                                            .vppMaxMv = 13000,
                                                            .vccProgMaxMv = 6500,
                                                            .locksReadAsSet = true,
                                                        });

}  // namespace
}  // namespace fennick::sim
