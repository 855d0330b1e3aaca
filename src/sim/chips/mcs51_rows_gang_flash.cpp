// Flash 8051 parts in their parallel programming mode as the parallel 8051
// model describes them, 40-pin DIP:
// - the 89C51 kind: mode code on P2.6, P2.7, P3.6, P3.7 (bit 0 to 3), A0..A13
//   on P1 and P2.0..P2.5; a low PROG pulse with 12 V on EA/VPP programs a
//   code byte, a byte of the 32-byte encryption table or a lock bit; code
//   reads with P2.7 low; the chip erase takes a few pulses to reach blank;
// - the 89C51Rx2 kind: mode code on P3.0, P3.1, P3.7, P2.6, A0..A15 on P1,
//   P2.0..P2.5, P3.4 and P3.5, CE on P3.3 and OE on P2.7 (both low); lock
//   bit i is programmed at address i, and the mode-11 row reads the
//   security byte (bits 1..3 set by lock bits 1..3), the status byte, the
//   boot vector and the clock byte at addresses 0..3.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr std::uint8_t B(L l) { return static_cast<std::uint8_t>(Mcs51Dip40(l)); }

constexpr std::uint32_t kEraseMinUs = 10000;
constexpr std::array<Mcs51Mode, 8> kModes{{
    {14, 0x0F, Mcs51Act::ProgramCode},
    {12, 0x0F, Mcs51Act::ReadCode},
    {0, 0x0F, Mcs51Act::ReadSignature},
    {10, 0x0F, Mcs51Act::ProgramEnc},
    {15, 0x0F, Mcs51Act::ProgramLock, 0},
    {3, 0x0F, Mcs51Act::ProgramLock, 1},
    {5, 0x0F, Mcs51Act::ProgramLock, 2},
    {1, 0x0F, Mcs51Act::ChipErase, 0, true, kEraseMinUs},
}};

constexpr Mcs51Pins kPins = [] {
    Mcs51Pins p;
    p.address = {B(L::P1_0), B(L::P1_1), B(L::P1_2), B(L::P1_3), B(L::P1_4), B(L::P1_5), B(L::P1_6),
                 B(L::P1_7), B(L::P2_0), B(L::P2_1), B(L::P2_2), B(L::P2_3), B(L::P2_4), B(L::P2_5)};
    p.data = {B(L::P0_0), B(L::P0_1), B(L::P0_2), B(L::P0_3), B(L::P0_4), B(L::P0_5), B(L::P0_6), B(L::P0_7)};
    p.mode = {B(L::P2_6), B(L::P2_7), B(L::P3_6), B(L::P3_7)};
    p.entry = {{{Mcs51Dip40(L::Rst), 1}, {Mcs51Dip40(L::Psen), 0}}};
    p.vcc = Mcs51Dip40(L::Vcc);
    p.gnd = {B(L::Vss), 0};
    p.strobe = Mcs51Dip40(L::Ale);
    p.strobeActive = 0;
    p.vpp = Mcs51Dip40(L::Ea);
    return p;
}();

constexpr std::array<Mcs51Byte, 3> kP89c52Sig{{{0x30, 0x15}, {0x31, 0xA2}, {0x32, 0xFF}}};
constexpr std::array<Mcs51Byte, 3> kP89c54Sig{{{0x30, 0x15}, {0x31, 0xA4}, {0x32, 0xFF}}};

constexpr Mcs51Part Part(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kModes,
        .pins = kPins,
        .encSize = 32,
        .erasePulsesToBlank = 3,
        .vppMinMv = 11500,
        .vppMaxMv = 12500,
    };
}

// 89C51Rx2 kind.
constexpr std::uint32_t kRxEraseMinUs = 100000;
constexpr std::array<Mcs51Mode, 8> kRxModes{{
    {0, 0x0F, Mcs51Act::ReadCode},
    {1, 0x0F, Mcs51Act::ChipErase, 0, true, kRxEraseMinUs},
    {3, 0x0F, Mcs51Act::ProgramCode},
    {4, 0x0F, Mcs51Act::ReadCodeRaw},
    {5, 0x0F, Mcs51Act::ReadCodeRaw},
    {6, 0x0F, Mcs51Act::ProgramLock, -1},
    {11, 0x0F, Mcs51Act::ReadOptionRow},
    {15, 0x0F, Mcs51Act::ReadSignature},
}};
constexpr Mcs51Pins kRxPins = [] {
    Mcs51Pins p = kPins;
    p.address = {B(L::P1_0), B(L::P1_1), B(L::P1_2), B(L::P1_3), B(L::P1_4), B(L::P1_5), B(L::P1_6), B(L::P1_7),
                 B(L::P2_0), B(L::P2_1), B(L::P2_2), B(L::P2_3), B(L::P2_4), B(L::P2_5), B(L::P3_4), B(L::P3_5)};
    p.mode = {B(L::P3_0), B(L::P3_1), B(L::P3_7), B(L::P2_6)};
    p.entry = {{{Mcs51Dip40(L::Rst), 1}, {Mcs51Dip40(L::Psen), 0}, {Mcs51Dip40(L::P3_3), 0}}};
    p.outputEnable = Mcs51Dip40(L::P2_7);
    p.outputActive = 0;
    return p;
}();
// Status byte, boot vector, clock byte (bit 7: 12-clock).
constexpr std::array<Mcs51OptionCell, 3> kRxOptions{{{1, 0x00, false}, {2, 0xFC, false}, {3, 0x80, false}}};
constexpr std::array<Mcs51Byte, 3> kRb2Sig{{{0, 0x15}, {1, 0xC2}, {2, 0xFF}}};
constexpr std::array<Mcs51Byte, 3> kRc2Sig{{{0, 0x15}, {1, 0xC3}, {2, 0xFF}}};
constexpr std::array<Mcs51Byte, 3> kRd2Sig{{{0, 0x15}, {1, 0xC4}, {2, 0xFF}}};

constexpr Mcs51Part RxPart(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kRxModes,
        .pins = kRxPins,
        .lockReadBit = {1, 2, 3, -1},
        .options = kRxOptions,
        .erasePulsesToBlank = 2,
        .vppMinMv = 11500,
        .vppMaxMv = 12500,
    };
}

const Mcs51PartRegistrar kRegP89c52("P89C52", Part(0x2000, kP89c52Sig));
const Mcs51PartRegistrar kRegP89c51rb2("P89C51RB2", RxPart(0x4000, kRb2Sig));
const Mcs51PartRegistrar kRegP89c51rc2("P89C51RC2", RxPart(0x8000, kRc2Sig));
const Mcs51PartRegistrar kRegP89c51rd2("P89C51RD2", RxPart(0x10000, kRd2Sig));
const Mcs51PartRegistrar kRegP89c54("P89C54", Part(0x4000, kP89c54Sig));

}  // namespace
}  // namespace fennick::sim
