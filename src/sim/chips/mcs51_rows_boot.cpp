// Rows of the parallel 8051 model for the flash parts with two code blocks
// chosen by block commands:
// - P89V51RD2, SST89E516RD2 and SST89E564RD: 64 KB block 0 and
//   the 8 KB block 1 (boot block). Mode code bit 0..3 = P3.7, P3.6, P2.7,
//   P2.6, RST high and PSEN low in the mode, a 2 us ALE/PROG pulse at 5 V
//   writes, RDY on P3.3 is low while a write runs. Mode 9 takes the byte on
//   A8..A15 as a block command: 55h selects block 0, A5h block 1 (addressed
//   modulo its 8 KB and kept beside the 64 KB array), 5Ah and AAh program the SC bits 3 and 4 of the
//   security byte at 60h. Modes 15, 12 and 10 program its SFST bits 0, 1, 2,
//   mode 1 with 55h on A8..A15 the clock-double bit 1 of the byte at 61h;
//   these bits read 1 once programmed, whatever the data lines carry. Mode 8
//   erases the chip with both bytes, mode 11 the selected block. Any SFST
//   bit refuses programming and external reads until a chip erase (the
//   levels of protection between are not modelled).
// - P89V660/662/664 in PLCC44, on one socket map: A0..A7 on socket pins
//   4..11, A8..A15 on 26..33, data on 45 down to 38, the mode on 16, 18,
//   19, 21; RST (12) high and ALE (35) low hold the mode. A low pulse on
//   the write strobe (34) writes, the ready pin (17) is low while it runs.
//   The target is the byte on A8..A15: mode 9 at F0h the boot vector (read
//   at 33h), mode 8 at E0h the status bit 7 and mode 3 at 93h the clock
//   bit 3 of the status byte at 60h (programmed: 0), at 90h, 91h and 92h
//   its security bits 0, 1, 2. Mode 13 erases the chip (status back to
//   08h), mode 3 at C0h the boot vector. Security bit 1 refuses
//   programming, bit 2 external reads.
// - SST89 RC kind (SST89E58RC and its kin) in PLCC44, on the same socket
//   map with PROG on 34, the read enable on 20 (high while reading) and
//   the ready output on 17: the 32 KB block 0 and the 2 KB block 1, which
//   device addresses F800h..FFFFh reach directly and 000h..7FFh after the
//   block switch (mode 5 at D100h). Mode 14 programs, 12 reads, 1 erases
//   the chip and the options; mode 3 at 90h..94h, 5 at B0h..B3h and 8 at
//   E0h..E2h set the option flags, mode 9 at F0h writes the boot vector.
//   A secure-page flag stops external reads and programming.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr int D(L l) { return Mcs51Dip40(l); }
constexpr int P(L l) { return Mcs51Plcc44(l); }
constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }
constexpr int kPlccAdapter = 151;

template <int (*Q)(L)>
constexpr Mcs51Pins BlockCmdPins() {
    Mcs51Pins p;
    p.address = {B(Q(L::P1_0)), B(Q(L::P1_1)), B(Q(L::P1_2)), B(Q(L::P1_3)), B(Q(L::P1_4)), B(Q(L::P1_5)),
                 B(Q(L::P1_6)), B(Q(L::P1_7)), B(Q(L::P2_0)), B(Q(L::P2_1)), B(Q(L::P2_2)), B(Q(L::P2_3)),
                 B(Q(L::P2_4)), B(Q(L::P2_5)), B(Q(L::P3_4)), B(Q(L::P3_5))};
    p.data = {B(Q(L::P0_0)), B(Q(L::P0_1)), B(Q(L::P0_2)), B(Q(L::P0_3)),
              B(Q(L::P0_4)), B(Q(L::P0_5)), B(Q(L::P0_6)), B(Q(L::P0_7))};
    p.mode = {B(Q(L::P3_7)), B(Q(L::P3_6)), B(Q(L::P2_7)), B(Q(L::P2_6))};
    p.entry = {{{Q(L::Rst), 1}, {Q(L::Psen), 0}}};
    p.vcc = Q(L::Vcc);
    p.gnd = {B(Q(L::Vss)), 0};
    p.strobe = Q(L::Ale);
    p.strobeActive = 0;
    p.vpp = Q(L::Ea);
    p.ready = Q(L::P3_3);
    p.readyBusy = 0;
    return p;
}

constexpr std::uint32_t kByteUs = 40, kEraseUs = 20000;
constexpr int kSb = 0, kEdc = 1;
constexpr std::array<Mcs51OptionCell, 2> kBootCells{{{0x60, 0x00, true, 0x00}, {0x61, 0x00, true, 0x00}}};
constexpr std::array<Mcs51OptionLock, 1> kBootLocks{{{kSb, 0x07, 0x00, true, true}}};
constexpr Mcs51Mode Cmd(Mcs51Act act, int arg, std::int32_t high, std::uint8_t bits = 0) {
    return {.code = 9,
            .mask = 0x0F,
            .act = act,
            .arg = arg,
            .needsVpp = false,
            .busyUs = kByteUs,
            .atHigh = high,
            .bits = bits};
}
constexpr Mcs51Mode Bits(std::uint32_t code, int cell, std::uint8_t bits, std::int32_t high = -1) {
    return {.code = code,
            .mask = 0x0F,
            .act = Mcs51Act::SetOptionBits,
            .arg = cell,
            .needsVpp = false,
            .busyUs = kByteUs,
            .atHigh = high,
            .bits = bits};
}
constexpr std::array<Mcs51Mode, 13> kBootModes{{
    {0, 0x0F, Mcs51Act::ReadSignature},
    {3, 0x0F, Mcs51Act::ReadCode},
    {7, 0x0F, Mcs51Act::ProgramCode, 0, false, 0, kByteUs},
    Cmd(Mcs51Act::SelectBlock, 0, 0x55),
    Cmd(Mcs51Act::SelectBlock, 1, 0xA5),
    Cmd(Mcs51Act::SetOptionBits, kSb, 0x5A, 0x08),
    Cmd(Mcs51Act::SetOptionBits, kSb, 0xAA, 0x10),
    {8, 0x0F, Mcs51Act::ChipErase, 0, false, 0, kEraseUs},
    {11, 0x0F, Mcs51Act::BlockErase, 0, false, 0, kEraseUs},
    Bits(15, kSb, 0x01),
    Bits(12, kSb, 0x02),
    Bits(10, kSb, 0x04),
    Bits(1, kEdc, 0x02, 0x55),
}};
constexpr std::array<Mcs51Block, 2> kBootBlocks{{{0x0000, 0x10000}, {0x10000, 0x2000}}};
constexpr std::array<Mcs51AdapterPins, 1> kBootPlcc{{{kPlccAdapter, BlockCmdPins<P>()}}};
template <std::uint8_t Id>
constexpr std::array<Mcs51Byte, 2> kBootSig{{{0x30, 0xBF}, {0x31, Id}}};
constexpr Mcs51Part BootPart(std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = 0x10000,
        .signature = sig,
        .modes = kBootModes,
        .pins = BlockCmdPins<D>(),
        .adapters = kBootPlcc,
        .lockBits = 0,
        .options = kBootCells,
        .optionLocks = kBootLocks,
        .blocks = kBootBlocks,
        .pulsesNeedVpp = false,
        .sideBase = 0x10000,
        .sideBytes = 0x2000,
        .blocksByCommand = true,
    };
}
constexpr auto kSigRd2 = kBootSig<0x91>;
constexpr auto kSig516 = kBootSig<0x93>;
constexpr auto kSig564 = kBootSig<0x92>;
const Mcs51PartRegistrar kRegP89v51("P89V51RD2", BootPart(kSigRd2));
const Mcs51PartRegistrar kRegE516("SST89E516RD2", BootPart(kSig516));
const Mcs51PartRegistrar kRegE564("SST89E564RD", BootPart(kSig564));

// Socket pins of the one 44-pin map of the P89V66x and SST89 RC parts.
constexpr Mcs51Pins Plcc44Map(int strobe, int ready, int readEnable, int entryLow) {
    Mcs51Pins p;
    p.address = {4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 32, 33};
    p.data = {45, 44, 43, 42, 41, 40, 39, 38};
    p.mode = {16, 18, 19, 21};
    p.entry = {{{12, 1}, {entryLow, 0}}};
    p.vcc = P(L::Vcc);
    p.gnd = {B(P(L::Vss)), 0};
    p.strobe = strobe;
    p.strobeActive = 0;
    p.vpp = P(L::Ea);
    p.ready = ready;
    p.readyBusy = 0;
    p.outputEnable = readEnable;
    p.outputActive = readEnable ? 1 : 0;
    return p;
}
constexpr Mcs51Mode At(std::uint32_t code, Mcs51Act act, int arg, std::int32_t high, std::uint8_t bits = 0,
                       std::uint32_t busy = kByteUs) {
    return {.code = code,
            .mask = 0x0F,
            .act = act,
            .arg = arg,
            .needsVpp = false,
            .busyUs = busy,
            .atHigh = high,
            .bits = bits};
}

// ---- P89V66x ----
constexpr int kVxBoot = 0, kVxStatus = 1;
constexpr std::array<Mcs51OptionCell, 2> kVxCells{{{0x33, 0xFF, false}, {0x60, 0x08, true, 0x08}}};
constexpr std::array<Mcs51OptionLock, 2> kVxLocks{
    {{kVxStatus, 0x01, 0x00, true, false}, {kVxStatus, 0x02, 0x00, false, true}}};
constexpr std::array<Mcs51Mode, 11> kVxModes{{
    {0, 0x0F, Mcs51Act::ReadSignature},
    {12, 0x0F, Mcs51Act::ReadCode},
    {14, 0x0F, Mcs51Act::ProgramCode, 0, false, 0, kByteUs},
    At(9, Mcs51Act::ProgramOption, kVxBoot, 0xF0),
    At(8, Mcs51Act::SetOptionBits, kVxStatus, 0xE0, 0x80),
    At(3, Mcs51Act::ClearOptionBits, kVxStatus, 0x93, 0x08),
    At(3, Mcs51Act::SetOptionBits, kVxStatus, 0x90, 0x01),
    At(3, Mcs51Act::SetOptionBits, kVxStatus, 0x91, 0x02),
    At(3, Mcs51Act::SetOptionBits, kVxStatus, 0x92, 0x04),
    At(3, Mcs51Act::EraseOptions, kVxBoot, 0xC0, 0, kEraseUs),
    {13, 0x0F, Mcs51Act::ChipErase, 0, false, 0, kEraseUs},
}};
template <std::uint8_t Id>
constexpr std::array<Mcs51Byte, 3> kVxSig{{{0x30, 0x15}, {0x31, Id}, {0x32, 0x01}}};
constexpr Mcs51Part Vx(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kVxModes,
        .pins = Plcc44Map(34, 17, 0, 35),
        .lockBits = 0,
        .options = kVxCells,
        .optionLocks = kVxLocks,
        .pulsesNeedVpp = false,
        .probe = {44, {22}, {44}},
    };
}
constexpr auto kSigV660 = kVxSig<0xD8>;
constexpr auto kSigV662 = kVxSig<0xD9>;
constexpr auto kSigV664 = kVxSig<0xDA>;
const Mcs51PartRegistrar kRegV660("P89V660", Vx(0x4000, kSigV660));
const Mcs51PartRegistrar kRegV662("P89V662", Vx(0x8000, kSigV662));
const Mcs51PartRegistrar kRegV664("P89V664", Vx(0x10000, kSigV664));
// The stand-in of the form with the 12x clock item first is the 64 KB part.
const Mcs51PartRegistrar kRegVx12("FLASH51-V66X-12X", Vx(0x10000, kSigV664));

// ---- SST89 RC ----
constexpr int kRcSecure = 0, kRcExtern = 1, kRcBoot = 2, kRcVector = 3;
constexpr std::array<Mcs51OptionCell, 4> kRcCells{
    {{0x100, 0x00, true, 0x00}, {0x101, 0x00, true, 0x00}, {0x102, 0x00, true, 0x00}, {0x103, 0xFF, true}}};
constexpr std::array<Mcs51OptionLock, 1> kRcLocks{{{kRcSecure, 0x1F, 0x00, true, true}}};
constexpr std::array<Mcs51Mode, 18> kRcModes{{
    {0, 0x0F, Mcs51Act::ReadSignature},
    {12, 0x0F, Mcs51Act::ReadCode},
    {14, 0x0F, Mcs51Act::ProgramCode, 0, false, 0, kByteUs},
    {1, 0x0F, Mcs51Act::ChipErase, 0, false, 0, kEraseUs},
    At(5, Mcs51Act::SelectBlock, 1, 0xD1),
    At(3, Mcs51Act::SetOptionBits, kRcSecure, 0x90, 0x01),
    At(3, Mcs51Act::SetOptionBits, kRcSecure, 0x91, 0x02),
    At(3, Mcs51Act::SetOptionBits, kRcSecure, 0x92, 0x04),
    At(3, Mcs51Act::SetOptionBits, kRcSecure, 0x93, 0x08),
    At(3, Mcs51Act::SetOptionBits, kRcSecure, 0x94, 0x10),
    At(5, Mcs51Act::SetOptionBits, kRcExtern, 0xB0, 0x01),
    At(5, Mcs51Act::SetOptionBits, kRcExtern, 0xB1, 0x02),
    At(5, Mcs51Act::SetOptionBits, kRcExtern, 0xB2, 0x04),
    At(5, Mcs51Act::SetOptionBits, kRcExtern, 0xB3, 0x08),
    At(8, Mcs51Act::SetOptionBits, kRcBoot, 0xE0, 0x01),
    At(8, Mcs51Act::SetOptionBits, kRcBoot, 0xE1, 0x02),
    At(8, Mcs51Act::SetOptionBits, kRcBoot, 0xE2, 0x04),
    At(9, Mcs51Act::ProgramOption, kRcVector, 0xF0),
}};
constexpr std::array<Mcs51Block, 2> kRcBlocks{{{0x0000, 0x10000}, {0xF800, 0x800}}};
template <std::uint8_t Id>
constexpr std::array<Mcs51Byte, 2> kRcSig{{{0x30, 0xBF}, {0x31, Id}}};
constexpr Mcs51Part Rc(std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = 0x10000,
        .signature = sig,
        .modes = kRcModes,
        .pins = Plcc44Map(34, 17, 20, 15),
        .lockBits = 0,
        .options = kRcCells,
        .optionLocks = kRcLocks,
        .blocks = kRcBlocks,
        .pulsesNeedVpp = false,
        .probe = {44, {22}, {44}},
        .blocksByCommand = true,
    };
}
constexpr auto kSigE58Rc = kRcSig<0xE8>;
const Mcs51PartRegistrar kRegE58Rc("SST89E58RC", Rc(kSigE58Rc));

}  // namespace
}  // namespace fennick::sim
