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
    {6, 0x0F, Mcs51Act::ProgramLock, -2},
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

// 99C52 and 99C58 kind: mode code on P3.6, P3.7, P2.6, P2.7 (bit 0 to 3),
// A0..A14 on P1, P2.0..P2.5 and P3.4. P2.7 is also the read strobe, so the
// chip reads with bit 3 of the code low: the program code 11 reads the code
// byte as 3, the signature code 8 as 0. A low PROG pulse programs in code
// 11 (at 5 V on EA/VPP on the 99C52 and the sector-security 99C58; the
// 99C58 with lock bits takes its pulses at 12 V), and the pre-write codes 9
// and 13 of the 99C52 change nothing the model keeps. The 99C52 and the
// sector-security 99C58 write their security byte in code 12; the lock
// status that code 2 reads is 3 while no security is set and again after a
// chip erase (code 14). A security write of at least 100 us sets the data's
// bits: bit 2 stops reads of the whole array, bit 3 its programming, bits
// 4..7 both for sectors 0..3 (each a quarter of the array), from the next
// entry on until a chip erase; the short 40 us write that precedes an
// erase sets nothing. The bit meanings follow the security modes the part
// offers; the quarter sectors and the pulse width are the model's own. The 99C58
// with lock bits: lock bit 1 in code 15, lock bit 2 in code 12, a 64-byte
// encryption table in code 10, chip erase in code 4. The status values
// other than 3, the erase pulses until blank and the supply window below
// 4 V (the blank checks run at 3.7 and 4.0 V, the status reads at 3.5 and
// 3.8 V) are stand-ins.
constexpr std::uint32_t k99EraseMinUs = 10000;
constexpr std::uint8_t k99Unsecured = 0x03;
constexpr std::uint32_t k99SecurityMinUs = 100;
constexpr std::array<Mcs51Mode, 6> k99c52Modes{{
    {3, 0x0F, Mcs51Act::ReadCode},
    {0, 0x0F, Mcs51Act::ReadSignature},
    {2, 0x0F, Mcs51Act::ReadOption, 0},
    {11, 0x0F, Mcs51Act::ProgramCode},
    {12, 0x0F, Mcs51Act::ProgramSecurity, 0, true, k99SecurityMinUs},
    {14, 0x0F, Mcs51Act::ChipErase, 0, true, k99EraseMinUs},
}};
constexpr std::array<Mcs51Mode, 7> k99c58Modes{{
    {3, 0x0F, Mcs51Act::ReadCode},
    {0, 0x0F, Mcs51Act::ReadSignature},
    {11, 0x0F, Mcs51Act::ProgramCode},
    {10, 0x0F, Mcs51Act::ProgramEnc},
    {15, 0x0F, Mcs51Act::ProgramLock, 0},
    {12, 0x0F, Mcs51Act::ProgramLock, 1},
    {4, 0x0F, Mcs51Act::ChipErase, 0, true, k99EraseMinUs},
}};
constexpr Mcs51Pins k99Pins = [] {
    Mcs51Pins p = kPins;
    p.address = {B(L::P1_0), B(L::P1_1), B(L::P1_2), B(L::P1_3), B(L::P1_4), B(L::P1_5), B(L::P1_6), B(L::P1_7),
                 B(L::P2_0), B(L::P2_1), B(L::P2_2), B(L::P2_3), B(L::P2_4), B(L::P2_5), B(L::P3_4)};
    p.mode = {B(L::P3_6), B(L::P3_7), B(L::P2_6), B(L::P2_7)};
    return p;
}();
// The lock status (code 2) at any address.
constexpr std::array<Mcs51OptionCell, 1> k99Status{{{0x100, k99Unsecured, true, k99Unsecured}}};
constexpr std::array<Mcs51Byte, 2> k99c52Sig{{{0x30, 0xDA}, {0x31, 0x52}}};
constexpr std::array<Mcs51Byte, 2> k99c58Sig{{{0x30, 0xDA}, {0x31, 0x58}}};

template <std::uint32_t kBytes>
constexpr std::array<Mcs51SectorLock, 6> k99Sectors{{
    {0x04, 0, kBytes, false, true},
    {0x08, 0, kBytes, true, false},
    {0x10, 0, kBytes / 4, true, true},
    {0x20, kBytes / 4, kBytes / 4, true, true},
    {0x40, kBytes / 2, kBytes / 4, true, true},
    {0x80, kBytes / 4 * 3, kBytes / 4, true, true},
}};

constexpr Mcs51Part Part99(std::uint32_t bytes, std::span<const Mcs51Byte> sig, std::span<const Mcs51Mode> modes,
                           bool sectorSecurity) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = modes,
        .pins = k99Pins,
        .encSize = sectorSecurity ? 0 : 64,
        .options = sectorSecurity ? std::span<const Mcs51OptionCell>(k99Status) : std::span<const Mcs51OptionCell>(),
        .erasePulsesToBlank = 2,
        .pulsesNeedVpp = !sectorSecurity,
        .vppMinMv = 11500,
        .vppMaxMv = 12500,
        .vccMinMv = 3000,
        .sectorLocks = !sectorSecurity   ? std::span<const Mcs51SectorLock>()
                       : bytes == 0x2000 ? std::span<const Mcs51SectorLock>(k99Sectors<0x2000>)
                                         : std::span<const Mcs51SectorLock>(k99Sectors<0x8000>),
    };
}
// The sector-security 99C58 has the 99C52's codes.
constexpr std::array<Mcs51Mode, 6> k99c58SecModes = k99c52Modes;

const Mcs51PartRegistrar kReg99c52("99C52", Part99(0x2000, k99c52Sig, k99c52Modes, true));
const Mcs51PartRegistrar kReg99c58("99C58", Part99(0x8000, k99c58Sig, k99c58Modes, false));
const Mcs51PartRegistrar kReg99c58sec("99C58(SEC)", Part99(0x8000, k99c58Sig, k99c58SecModes, true));

}  // namespace
}  // namespace fennick::sim
